' Arithmetic, precedence, and Integer wrap-around.
Print 2 + 3 * 4       ' expect: 14
Print (2 + 3) * 4     ' expect: 20
Print 7 \ 2           ' expect: 3
Print -7 \ 2          ' expect: -3
Print 7 Mod 3         ' expect: 1
Print -7 Mod 3        ' expect: -1
Print 7.5 Mod 2       ' expect: 1.5
Print 10 - 2 - 3      ' expect: 5
Print 6 / 4           ' expect: 1.5
Print 1 + 2.5         ' expect: 3.5
Print 2 * 3 Mod 4     ' expect: 2
Print 1 + 7 Mod 4     ' expect: 4
Print -2 * -3         ' expect: 6
Print 2147483647 + 1  ' expect: -2147483648
Print "ab" + "cd"     ' expect: abcd
Print Not 5           ' expect: -6
Print 12 And 10       ' expect: 8
Print 12 Or 3         ' expect: 15
