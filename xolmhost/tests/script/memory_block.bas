' The host's MemoryBlock: New with a size, Size, Byte read and assign.
Dim m As New MemoryBlock(4)
Print m.Size                  ' expect: 4
Print m.Byte(3)               ' expect: 0
m.Byte(0) = 72
m.Byte(1) = 105
Print m.Byte(0) + m.Byte(1)   ' expect: 177
m.Size = 2
Print m.Size                  ' expect: 2
Print m.Byte(1)               ' expect: 105
Dim e As MemoryBlock = New MemoryBlock(0)
Print e.Size                  ' expect: 0
m.Byte(2) = 1                 ' error: MemoryBlock offset 2 outside 0..1
