trace("label " + _currentframe);
gotoAndStop("target"); gotoAndPlay(5); stop(); play();
