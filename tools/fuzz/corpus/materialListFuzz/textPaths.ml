a/b\rock
c:\x/grass