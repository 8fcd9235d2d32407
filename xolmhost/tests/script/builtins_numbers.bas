' Number built-ins and hex conversion of binary data.
Print Str(12) + "|"           ' expect: 12|
Print Str(-1.25)              ' expect: -1.25
Print CStr(True) + CStr(7)    ' expect: True7
Print CStr("text")            ' expect: text
Print Val("42")               ' expect: 42
Print Val("  -3.5e2xyz")      ' expect: -350
Print Val("&hFF")             ' expect: 255
Print Val("abc")              ' expect: 0
Print Val("information")      ' expect: 0
Print Val("nan") + Val("+-1") ' expect: 0
Print Hex(255)                ' expect: FF
Print Hex(-1)                 ' expect: FFFFFFFF
Print Abs(-5)                 ' expect: 5
Print Abs(-2.5)               ' expect: 2.5
Print EncodeHex("AZ" + ChrB(0) + ChrB(255))  ' expect: 415A00FF
Print DecodeHex("48 69")      ' expect: Hi
Print DecodeHex(EncodeHex(DecodeHex("00010203"))) = DecodeHex("00010203")  ' expect: True
Dim t As Double = Microseconds
Dim u As Double = Microseconds()
Print u >= t                  ' expect: True
