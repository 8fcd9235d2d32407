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

' Global string functions work on host strings directly.
Dim csv As String = "red;green;blue"
Print "replaced: " + FastReplaceAllB(csv, ";", " | ")
Print "find:     " + Str(FastInStrB(1, LenB(csv), csv, "green"))
Print "from end: " + Str(FastInRevStrB(1, LenB(csv), csv, "e"))
Print "vowel at: " + Str(InCharSet(csv, 1, LenB(csv), "aeiou"))
Print "padding:  [" + EmptyString(3, 42) + "]"
Print "same:     " + Str(MidEqualsB(csv, 5, 5, "green"))

' The MemoryBlock extension searches a block's bytes (0-based offsets, -1 when absent); a byref
' argument tells which byte of the set was found.
Dim mb As New MemoryBlock(8)
mb.SetToString("key=val;")
Dim stops As New MemoryBlock(2)
stops.SetToString(";=")
Dim which As Integer
Print "stop at:  " + Str(mb.InCharSet(0, mb.Size - 1, stops, which)) + ", set byte " + Str(which)
Print "byte ';': " + Str(mb.InByte(0, mb.Size - 1, 59))
Print "value:    " + mb.StringValue(4, 3)
mb.FourCharCode(0) = "KEY!"
Print "changed:  " + mb.StringValue()
