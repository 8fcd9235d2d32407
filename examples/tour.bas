' A short tour of the suite's plug-ins, called from a host program.

Print "== charset: build a string with FastString"
Dim fs As New FastString
Dim i As Integer
For i = 1 To 5
  fs.AppendString("item" + Str(i))
  If i < 5 Then fs.AppendByte(44)
Next
Dim list As String = fs.GetString
Print list
Print "item3 starts at byte " + Str(fs.InStrB(1, fs.Length, "item3"))
fs.ReplaceString("ITEM", 1)
Print fs.GetString

Print "== charset: search and replace"
Print FastReplaceAllB(list, ",", " + ")
Print "item4 starts at byte " + Str(FastInStrB(1, LenB(list), list, "item4"))

Print "== ombrel: scramble and unscramble"
Dim secret As String = "the password is swordfish"
Encrypt(secret, "tour", 0)
Print EncodeHex(Left(secret, 8)) + "..."
Decrypt(secret, "tour", 0)
Print secret
Dim safe As String = OmbrelEncode(DecodeHex("000A0D41"), 32, 200)
Print "escaped " + EncodeHex(safe) + ", back to " + EncodeHex(OmbrelDecode(safe, 32, 200))

Print "== kestrune: Blowfish under a key handle"
Dim key As Integer = CreateBlowFishKey("tour key")
Dim block As String = "8 bytes!"
BlowFishEncrypt(key, block)
Print EncodeHex(block)
BlowFishDecrypt(key, block)
Print block
DisposeBlowFishKey(key)

Print "== pipewick: run a command"
Dim sh As New Shell
sh.Execute("echo the shell says hello")
Print "status " + Str(sh.ErrorCode) + ": " + RTrim(sh.Result)

Print "== kinetar: a movie file with user data"
Dim movieFile As FolderItem = GetFolderItem("tour.mov")
Dim movie As EditableMovie = movieFile.CreateMovie
movie.UserData.AddUserData("name", "The tour")
movie = Nil
movie = movieFile.OpenEditableMovie
Dim title As String
If movie.UserData.GetUserData("name", 1, title) Then Print "saved and read back: " + title
movie = Nil
movieFile.Delete

Print "== the host: a MemoryBlock and a FolderItem"
Dim mb As New MemoryBlock(2)
mb.Byte(0) = 79
mb.Byte(1) = 75
Print Str(mb.Size) + " bytes: " + ChrB(mb.Byte(0)) + ChrB(mb.Byte(1))
Dim here As FolderItem = GetFolderItem(".")
Print "the current folder exists: " + Str(here.Exists)
