// Seed for the fuzzers: objects, datablocks, packages and switches.
datablock ItemData(Sword : BaseItem) { shape = "sword.dts"; damage[0] = 5; };
package Pack { function Foo::bar(%this, %x) { return Parent::bar(%this, %x @ "!"); } };
%o = new ScriptObject(Thing : Base, 1) { count = 2; new SimSet(Child) { }; };
switch$ (%o.name) { case "a" or "b": %o.count += 1; default: echo('tagged' NL "x"); }
function loop(%n) { for (%i = 0; %i < %n; %i++) { if (%i % 2) continue; %s[%i, 1] = ~%i; } do { %n--; } while (%n > 0) }
