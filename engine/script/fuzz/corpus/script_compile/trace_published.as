v=new Array();v[0]="say \"hi\" and \'bye\'";v[1]="back\\slash \\\" and \\n stays";
t=new Array();t[1] = new Array();t[1]['text']="line one\nline two \\ end\x01";
d_a_x___evil______0="1";t[0]['a}x\'];evil();//']="1";
