"""The army headquarters' records (message 37), field by field from their
layouts: integers big-endian, f32 as the IEEE single bits big-endian, a flag
one byte, a string as a big-endian u16 length and its bytes. The stand-in's
demonstration account and the army fixtures of the tests are both built from
these builders.

An initialisation entry (kind 1) is built by init_entry from the sections
below; army_hq_message wraps entries into the message's body."""

from wire import boolean, f32, i32 as s32, s8, s16, string as text, u8, u32

# Modifier stats in wire order: the first six, then the eleven after the item
# type id. Names are those of the multiplicative mask bits.
FIRST = ["rangedDamage", "rangedSpeed", "rangedDistance", "meleeDamage", "meleeSpeed",
         "meleeDistance"]
SECOND = ["morale", "maxMorale", "moraleRegen", "health", "maxHitPoints", "speed", "defence",
          "threat", "lifeSteal", "critical", "dodge"]
BITS = {"rangedDamage": 1, "rangedSpeed": 2, "rangedDistance": 4, "meleeDamage": 8,
        "meleeSpeed": 16, "meleeDistance": 32, "speed": 64, "morale": 128, "moraleRegen": 256,
        "maxMorale": 512, "health": 1024, "maxHitPoints": 2048, "defence": 4096,
        "threat": 8192, "lifeSteal": 16384, "critical": 32768, "dodge": 65536}

# Item flags of an owned item.
SOULBOUND, HAS_DURATION, HAS_DURABILITY = 1, 2, 4


def counted(records, signed=True):
    """A list behind its count (s32, or u32 when not signed)."""
    return (s32 if signed else u32)(len(records)) + b"".join(records)


def modifier(mid, name, effect, amounts=None, factors=None):
    """amounts and factors: stat name -> value; a factor also sets its mask bit."""
    amounts = amounts or {}
    factors = factors or {}
    values = dict(amounts, **factors)
    mask = sum(BITS[k] for k in factors)
    return b"".join([
        u32(mid), u32(mask), f32(0.0), f32(0.0),           # duration, interval
        text(name), text(""), text(effect),
        u32(0), u32(0), u32(0), f32(0.0),                  # unused, aura filter, aura id, radius
        b"".join(f32(values.get(k, 0.0)) for k in FIRST),
        f32(0.0), f32(0.0), u8(0),                         # piercings, armour piercing
        u32(0),                                            # item type id
        b"".join(f32(values.get(k, 0.0)) for k in SECOND),
        f32(0.0),                                          # size change
        u32(0), u8(1), u32(0),                             # kind (beneficial), dispellable, flags
    ])


def ability(aid, name, flags, reuse, modifier_ids=(0, 0, 0)):
    return b"".join([
        u32(aid), text(name), text("icon_" + name.lower()), text("cast"),
        u32(0), text(""), u32(flags), f32(reuse),
        b"".join(u32(m) for m in modifier_ids),
        f32(0.0), u8(ord("+")),                            # health, health type
        text(""), text(""), f32(0.0), f32(0.0),            # cursor, hit effect, range, radius
        u32(0), s32(0), s32(0), u8(0),                     # duration, threat, target threat, piercing
        text(""), text(""), text(""), u32(0),              # sound profile, shortcut, description, value
    ])


def category(cid, name, subname):
    return u32(cid) + text(name) + text(subname)


def item_type(tid, name, cid, value, modifiers=(), ability_id=0, level=0, usable=(),
              subtype=0, flags=0, max_durability=0, max_duration=0, charm=0.0,
              factors=(0.0, 0.0)):
    return b"".join([
        u32(tid), text(name), text("icon_%d" % tid), s32(value), u32(cid),
        s32(len(modifiers)), b"".join(u32(m) for m in modifiers),
        u32(ability_id), s32(level),
        s32(len(usable)), b"".join(u32(u) for u in usable),
        u32(subtype), u32(flags), s32(max_durability), s32(max_duration),
        f32(charm), f32(factors[0]), f32(factors[1]),
    ])


def lookup(modifiers=(), abilities=(), categories=(), item_types=()):
    """The lookup section: four counted lists of those records."""
    return b"".join(counted(list(records))
                    for records in (modifiers, abilities, categories, item_types))


def stats(*values):
    """The twelve base stats of a unit type."""
    assert len(values) == 12
    return b"".join(f32(v) for v in values)


def unit_type(uid, name, base_stats, first_cost, second_cost):
    return b"".join([
        text(name), text("icon_" + name.lower()), text("model"), text(""), text(name + " lore"),
        s16(60), s16(3),                                   # unit cost, sort value
        base_stats,
        f32(1.0), f32(1.0), f32(1.0),                      # spread, chase range, unit scale
        s32(12), s32(0), s32(uid),                         # squad unit count, dropped, type id
        f32(0.0), f32(1.0), f32(1.0), f32(1.0), f32(0.0),  # value B, selection box
        s32(0), f32(0.0), s32(0), s32(0), s32(0), s32(0),  # value G, scan range, D, leader, E, F
        f32(1.0), s32(0), u8(10), u8(20), u8(30),          # animation speed, spawn kind, colour
        s32(0), s32(first_cost), f32(second_cost),         # group type id, value J, value I
    ])


def item(instance, tid, quantity, tag, position=0, durability=0, duration=0, charm=0, flags=0):
    """An owned item; tag names where it lies ("Stockpile", "Unit7Weapon", ...)."""
    return b"".join([
        u32(instance), u32(tid), u32(quantity), text(tag), u32(position),
        u32(durability), u32(duration), u32(charm), u32(flags),
    ])


def template(unit_id, first, third, second, equipment_slots, tome_slots, value, items):
    """A squad template of a unit type with its equipment."""
    return b"".join([u32(unit_id), u32(first), u32(third), u32(second),
                     s8(equipment_slots), s8(tome_slots), u32(value), counted(items)])


def customization(pattern, head, base, variation, images=()):
    """The hero's looks (the server's form)."""
    return (u32(pattern) + u32(head) + u32(base) + u32(variation) +
            counted([text(image) for image in images]))


def offer(tid, options, limit, stock, met, unmet, flag, slots):
    """A market offer; options: 0 -> price, 1 -> second price, 2 -> (price, amount)."""
    body = u32(tid)
    body += boolean(0 in options) + (u32(options[0]) if 0 in options else b"")
    body += boolean(1 in options) + (u32(options[1]) if 1 in options else b"")
    body += boolean(2 in options) + (u32(options[2][0]) + u32(options[2][1]) if 2 in options
                                     else b"")
    body += u32(limit) + u32(stock)
    body += counted([text(t) for t in met], signed=False)
    body += counted([text(t) for t in unmet], signed=False)
    body += boolean(flag)
    body += counted([u32(s) for s in slots], signed=False)
    return body


def army_unit(unit_id, name, unit_count, sort_value, unit_cost, first_cost, second_cost,
              no_equipment, base_stats, items, extra, full_count):
    """An army unit record: a squad type of the army with its items."""
    return b"".join([
        u32(unit_id), boolean(True), text(name), text("icon_" + name.lower()),
        u32(unit_count), u32(sort_value), u32(unit_cost), u32(first_cost), f32(second_cost),
        boolean(no_equipment), base_stats, counted(items, signed=False), text(extra),
        u32(full_count),
    ])


def init_entry(capacity=6, proficiency=9, consumable_level=1, hero_level=3, dissolve=0.5,
               tribute=500, resources=(0, 0, 0, 0), lookup_section=None, unit_types=(),
               templates=(), stockpile=(), hero_type=b"", hero_looks=None, hero_equipment=(),
               market=(), train_reserve=100, funds=1000, supply=7.9, army_units=(),
               defence_curve=(1.0, 2.0, 3.0, 4.0), stockpile_params=(11, 12),
               extra_ints=(21, 22, 23), extra_floats=(0.5, 0.75), gnosis=33.5):
    """The body of an initialisation entry (without its kind byte); resources:
    the item type ids of soul shards, metal, stone and wood."""
    return b"".join([
        s32(capacity), s32(proficiency), s32(consumable_level), s32(hero_level),
        f32(dissolve), s32(tribute),
        b"".join(s32(r) for r in resources),
        lookup_section if lookup_section is not None else lookup(),
        counted(list(unit_types)),
        counted(list(templates)),
        counted(list(stockpile)),
        hero_type,
        hero_looks if hero_looks is not None else customization(0, 0, 0, 0),
        counted(list(hero_equipment)),
        counted(list(market)),
        s32(train_reserve), s32(funds), f32(supply),
        counted(list(army_units)),
        b"".join(f32(v) for v in defence_curve),
        b"".join(s32(v) for v in stockpile_params),
        b"".join(s32(v) for v in extra_ints),
        b"".join(f32(v) for v in extra_floats), f32(gnosis),
    ])


# --- results: (kind, body) pairs for army_hq_message ----------------------------------

def equip_result(unit, item_id, status, place_a, place_b, owner):
    """Kind 4: the item of place A went on, the one it replaced to place B."""
    return 4, s32(unit) + s32(item_id) + s32(status) + s32(place_a) + s32(place_b) + s32(0) + u8(owner)


def unequip_result(unit, item_id, status, place, owner):
    """Kind 6: the item came off into the stockpile place."""
    return 6, s32(unit) + s32(item_id) + s32(status) + s32(place) + u8(owner)


def train_result(unit, status, funds, reserve, supply, count):
    return 8, s32(unit) + s32(status) + s32(funds) + s32(reserve) + f32(supply) + s32(count)


def disband_result(unit, status, funds, reserve, count):
    return 10, s32(unit) + s32(status) + s32(funds) + s32(reserve) + s32(count)


def purchase_result(item_id, method, code, place, soulbound):
    """Kind 12: code 1 bought (into the place), 2 too little tribute, ..."""
    return 12, s32(item_id) + s32(method) + s32(code) + s32(place) + boolean(soulbound)


def dissolve_result(place, quote, status, soul_shards, gnosis):
    """Kind 14: status 2 or 3 dissolved (the new totals), 4 the gnosis quote."""
    return 14, s32(0) + s32(place) + f32(quote) + s32(status) + s32(soul_shards) + f32(gnosis)


def repair_result(place, points, mode, status):
    """Kind 16: status 1 repaired, 0 or 2 too little tribute."""
    return 16, s32(place) + s32(0) + s32(points) + s32(mode) + s32(status)


def army_hq_message(entries):
    """The message body: entries given as (kind, entry body) pairs."""
    return u32(len(entries)) + b"".join(u8(kind) + body for kind, body in entries)
