/* a
 b */ x = "/* not */"; // end
