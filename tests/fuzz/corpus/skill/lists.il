(a (b "x y") c)
f(x y)
procedure( foo(a b)
  ; a comment line inside
  let( ((x 1) (y "two words")) x + y )
)
	tab	joined	words
(unclosed (list
