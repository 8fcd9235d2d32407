' And and Or on Booleans do not evaluate a right side that cannot change the result.
Dim m As MemoryBlock
Print m <> Nil And m.Size > 0   ' expect: False
Print m Is Nil Or m.Size > 0    ' expect: True
