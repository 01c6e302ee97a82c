(a b c))) ; trailing
"quoted (paren) ;semi"
