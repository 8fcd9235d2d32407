' Kestrune: Blowfish encryption of strings in place under a key handle.

Dim key As Integer = CreateBlowFishKey("correct horse battery")

' Blowfish works on 8-byte blocks: this message is two blocks long.
Dim message As String = "sixteen byte msg"
Print "plain:     " + message
BlowFishEncrypt(key, message)
Print "encrypted: " + EncodeHex(message)
BlowFishDecrypt(key, message)
Print "decrypted: " + message

' Another key gives another cipher text.
Dim other As Integer = CreateBlowFishKey("another key")
Dim copy As String = "sixteen byte msg"
BlowFishEncrypt(other, copy)
Print "other key: " + EncodeHex(copy)

' Key handles belong to the program until it disposes of them.
DisposeBlowFishKey(key)
DisposeBlowFishKey(other)
Print "keys disposed"
