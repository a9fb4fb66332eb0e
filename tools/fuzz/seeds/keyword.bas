rem Seed for the fuzzers: the keyword dialect.
sub greet(%who)
   if %who $= "" then return "nobody" end
   while %i < 3 begin %i++ end
   for %j = 0, %j < 2, %j += 1 do echo(%j SPC %who) end
   return "hi" @ %who
end
