' String built-ins: character forms count UTF-8 characters, the B forms count bytes.
Dim s As String = "h" + Chr(233) + "llo"
Print Len(s)                  ' expect: 5
Print LenB(s)                 ' expect: 6
Print Asc(Mid(s, 2, 1))       ' expect: 233
Print AscB(Mid(s, 2, 1))      ' expect: 195
Print Asc("")                 ' expect: 0
Print EncodeHex(Chr(8364))    ' expect: E282AC
Print EncodeHex(ChrB(200))    ' expect: C8
Print Mid(s, 2)               ' expect: éllo
Print Mid(s, 2, 2)            ' expect: él
Print MidB(s, 4, 2)           ' expect: ll
Print Mid(s, 9, 2) = ""       ' expect: True
Print Left(s, 2)              ' expect: hé
Print LeftB(s, 2) = "h" + ChrB(195) ' expect: True
Print Left(s, 99)             ' expect: héllo
Print Right(s, 4)             ' expect: éllo
Print RightB(s, 3)            ' expect: llo
Print InStr(s, "l")           ' expect: 3
Print InStrB(s, "l")          ' expect: 4
Print InStr(4, s, "l")        ' expect: 4
Print InStr(s, "x")           ' expect: 0
Print InStr(s, "")            ' expect: 1
Print InStr(9, s, "l")        ' expect: 0
Print InStr("abc", "B")       ' expect: 0
Print LenB(DecodeHex("00FF00")) ' expect: 3
' RTrim takes blanks, tabs and line endings off the end only.
Print "[" + RTrim(" a b " + ChrB(9) + ChrB(13) + ChrB(10) + " ") + "]" ' expect: [ a b]
Print "[" + RTrim(ChrB(13) + ChrB(10)) + "][" + RTrim("") + "]"     ' expect: [][]
