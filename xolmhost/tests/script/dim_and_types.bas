' Variables start at their type's zero value and convert what is assigned to them.
Dim i As Integer
Dim d As Double
Dim b As Boolean
Dim s As String
Dim c As Color
Dim m As MemoryBlock
Print i               ' expect: 0
Print d               ' expect: 0
Print b               ' expect: False
Print "[" + s + "]"   ' expect: []
Print c               ' expect: &c000000
Print m               ' expect: Nil
i = 7.9
Print i               ' expect: 7
i = -7.9
Print i               ' expect: -7
d = 3
Print d / 2           ' expect: 1.5
c = 255
Print c               ' expect: &c0000FF
s = Nil
Print Len(s)          ' expect: 0
Dim x, y As Integer
x = 2
y = x * 3
Print y               ' expect: 6
Dim z As Integer = x + y
Print z               ' expect: 8
Dim big As Integer = 1e12
Print big             ' expect: 2147483647
