' Comparisons of numbers, strings by their bytes, Booleans and objects.
Print 1 < 2           ' expect: True
Print 2 <= 2          ' expect: True
Print 3 > 4           ' expect: False
Print 1 = 1.0         ' expect: True
Print 1 <> 2          ' expect: True
Print "abc" < "abd"   ' expect: True
Print "ab" < "abc"    ' expect: True
Print "B" < "a"       ' expect: True
Print "a" = "A"       ' expect: False
Print "" = Nil        ' expect: True
Print True = True     ' expect: True
Print Not 1 > 2       ' expect: True
Print 1 < 2 And 2 < 3 ' expect: True
Print 1 > 2 Or 2 > 3  ' expect: False
Dim a As New MemoryBlock(1)
Dim b As MemoryBlock = a
Dim c As New MemoryBlock(1)
Print a Is b          ' expect: True
Print a Is c          ' expect: False
Print a = c           ' expect: False
Print c Is Nil        ' expect: False
b = Nil
Print b Is Nil        ' expect: True
Print b = Nil         ' expect: True
