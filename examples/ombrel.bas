' Ombrel: scramble a string in place under a password, and keep binary data inside a range of
' byte values with the escape encoder.

Dim note As String = "Meet me at the old mill at nine."
Print "plain:      " + note

' Encrypt changes the bytes of the string itself; its length stays the same.
Encrypt(note, "swordfish", 0)
Print "scrambled:  " + EncodeHex(note)
Print "bytes:      " + Str(LenB(note))

' The same password and offset give the text back.
Decrypt(note, "swordfish", 0)
Print "restored:   " + note

' Offsets let a long text be scrambled in pieces that still fit together.
Dim whole As String = "abcdefgh"
Dim first As String = "abcd"
Dim second As String = "efgh"
Encrypt(whole, "pw", 0)
Encrypt(first, "pw", 0)
Encrypt(second, "pw", 4)
Print "in pieces:  " + Str(EncodeHex(first + second) = EncodeHex(whole))

' OmbrelEncode writes every byte outside 32..200 as a two-byte escape, so the result is safe
' for channels that only carry those bytes; OmbrelDecode reverses it.
Dim raw As String = DecodeHex("00 0A 41 7F C8 FF")
Dim safe As String = OmbrelEncode(raw, 32, 200)
Print "raw bytes:  " + EncodeHex(raw)
Print "encoded:    " + EncodeHex(safe)
Print "decoded:    " + EncodeHex(OmbrelDecode(safe, 32, 200))

' A range narrower than 131 values gives an empty string.
Print "too narrow: [" + OmbrelEncode(raw, 32, 161) + "]"
