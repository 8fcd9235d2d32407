' A call that fits no declaration is reported with the declarations there are.
' plugin: test_probe
Print ProbeNot(True)          ' expect: False
Print ProbeNot(1)             ' error: ProbeNot(Integer 1) matches no declaration: ProbeNot(b as boolean) as boolean
