' Comments of every form, blank lines and continued lines.
Rem a remark line
// another comment

Print 1 ' expect: 1
Print 1 + _
  2                   ' expect: 3
Print "it's"          ' expect: it's
PRINT "case"          ' expect: case
