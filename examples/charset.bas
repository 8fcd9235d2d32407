' charset: build strings quickly with FastString, edit them in place and search their bytes.

' A FastString is a growable byte buffer; appending never copies what is already there.
Dim fs As New FastString
fs.AppendString("Hello")
fs.AppendByte(44)
fs.AppendByte(32)
fs.AppendString("world")
Print fs.GetString + " (" + Str(fs.Length) + " bytes)"

' Binary values go in as their little-endian bytes.
Dim bin As New FastString
bin.AppendInteger(&h04030201)
bin.AppendByte(255)
Print "binary:   " + EncodeHex(bin.GetString)
Print "integer:  &h" + Hex(bin.GetInteger(1))

' Editing: insert, replace and delete at 1-based positions.
fs.InsertString("big ", 8)
Print fs.GetString
fs.ReplaceString("W", 12)
Print fs.GetString
fs.Delete(6, 6)
Print fs.GetString

' Searching within a window of positions; 0 when nothing is found.
Dim text As New FastString("the cat sat on the mat")
Print "first at: " + Str(text.InStrB(1, text.Length, "at"))
Print "last at:  " + Str(text.InRevStrB(1, text.Length, "at"))
Print "no dog:   " + Str(text.InStrB(1, text.Length, "dog"))
Print "section:  " + text.GetSectString(5, 3)
