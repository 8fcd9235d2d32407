' Integer, hex, double and colour literals, and a colour's channels.
Print &hFF            ' expect: 255
Print &hFFFFFFFF      ' expect: -1
Print &o17            ' expect: 15
Print &b101           ' expect: 5
Print 1.5e3           ' expect: 1500
Print .25             ' expect: 0.25
Print 2147483647      ' expect: 2147483647
Print 2147483648      ' expect: 2147483648
Dim c As Color = &c102030
Print c               ' expect: &c102030
Print c = &c102030    ' expect: True
Print c.Red           ' expect: 16
Print c.green         ' expect: 32
Print c.Blue + 1      ' expect: 49
Dim white As Color = &cFFFFFF
Print white.Red = 255 ' expect: True
