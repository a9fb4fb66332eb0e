"""The world maps' messages and records, field by field from their layouts:
integers big-endian, f32 as the IEEE single bits, a string as a u16 length
and its bytes, a colour as three bytes. Type 27 is the player-versus-player
map, 36 the single-player (home-island) map, 42 the special-mission dialog;
each body starts with its kind byte. The stand-in's demonstration account
and the world-map fixtures of the tests are both built from these builders.
"""

from wire import f32, frame, i32 as s32, s16, string as text, u8, u16, u32

BATTLE_MAP, PATRIA_MAP, SPECIAL_MISSION = 27, 36, 42


def cat(*parts):
    return b"".join(parts)


def colour(r, g, b):
    return bytes((r, g, b))


def battle_map(kind, *payload):
    """A whole player-versus-player map frame of that kind."""
    return frame(BATTLE_MAP, cat(u8(kind), *payload))


def patria_map(kind, *payload):
    """A whole single-player map frame of that kind."""
    return frame(PATRIA_MAP, cat(u8(kind), *payload))


# --- player-versus-player map ------------------------------------------------------


def territory(tid, edge, neighbours, count=None):
    n = len(neighbours) if count is None else count
    return cat(u32(tid), u16(7), u16(8), u8(edge), u8(n), *(u8(x) for x in neighbours))


def zone(zid, name, min_rating, max_rating, territories, count=None):
    n = len(territories) if count is None else count
    return cat(s16(zid), s16(0x102), text(name), text("unused"), s32(min_rating),
               s32(max_rating), u16(n), *territories)


def user(uid, conv, name, rgb, conv_name, roles=(0, 0, 0)):
    return cat(u32(uid), s16(conv), text(name), colour(*rgb), text(conv_name),
               *(u8(r) for r in roles))


def looks(pattern, head, base, variation, images):
    return cat(u32(pattern), u32(head), u32(base), u32(variation), s32(len(images)),
               *(text(i) for i in images))


def state(tid, status, owner, contester, challenger, remaining, duration,
          contester_looks=None, challenger_looks=None):
    def optional(record):
        return u8(0) if record is None else u8(1) + record
    return cat(u32(tid), u8(status), u32(owner), u32(contester), u32(challenger),
               u32(remaining), u32(duration), optional(contester_looks),
               optional(challenger_looks))


def user_info(hero, conv_name, race, roles, stats, level, level_text):
    has = stats is not None
    body = cat(text(hero), text("unused"), text(conv_name), u8(1 if has else 0), u8(race),
               *(u8(r) for r in roles))
    if has:
        body += cat(u32(stats[0]), u32(stats[1]), *(u16(v) for v in stats[2:]))
    return body + cat(u8(level), text(level_text), text("unused"))


def convergence(cid, name, rgb):
    return cat(s16(cid), text(name), colour(*rgb))


def zone_entry(zid, local_user, users, others=(), convergences=(), states=()):
    """Kind 6: the zone's users, users outside it, convergence records and
    territory states."""
    return cat(s16(zid), u32(local_user), u16(len(users)), *users, u16(len(others)), *others,
               u16(len(convergences)), *convergences, u8(len(states)), *states)


# The world map's island of the data root's shapes (tools/makeIslandShapes.py,
# "vexa/data/islands/island<zone>"): territories 1 2 3 over 4 5 6, 1 and 4 on
# the zone's edge. Territory 2 is claimed by the blue convergence 5
# "[SG]Stormguild"; user 7 "Corvin" of the red convergence 9 contests
# territory 3 (remaining of duration seconds left).
WORLD_ISLAND_LINKS = {1: [2, 4], 2: [1, 3, 5], 3: [2, 6], 4: [1, 5], 5: [2, 4, 6], 6: [3, 5]}
BLUE_CONVERGENCE = (5, "[SG]Stormguild", (40, 70, 230))
RED_CONVERGENCE = (9, "Ember Court", (200, 40, 30))
CONTESTER = (7, "Corvin")


def world_island_zone(zid, name):
    territories = [territory(t, 1 if t in (1, 4) else 0, WORLD_ISLAND_LINKS[t]) for t in range(1, 7)]
    return zone(zid, name, 0, 3000, territories)


def world_island_entry(zid, local_user, local_name, remaining, duration):
    """Kind 6 of the world island: the local user (no convergence) and the
    contester in the zone, both convergences, the claimed and the contested
    territory."""
    blue, red = BLUE_CONVERGENCE, RED_CONVERGENCE
    users = [user(local_user, 0, local_name, (210, 180, 90), ""),
             user(CONTESTER[0], red[0], CONTESTER[1], red[2], red[1])]
    states = [state(2, 3, blue[0], 0, 0, 0, 300),
              state(3, 1, 0, CONTESTER[0], 0, remaining, duration, contester_looks=looks(1, 2, 3, 4, []))]
    return zone_entry(zid, local_user, users, [], [convergence(*blue), convergence(*red)], states)


# --- single-player map -------------------------------------------------------------


def pm_territory(tid, enabled, neighbours, count=None):
    n = len(neighbours) if count is None else count
    return cat(u32(tid), u8(enabled), s32(n), *(u32(x) for x in neighbours))


def pm_zone(zid, island, name, territories, missions, objects):
    return cat(s16(zid), s16(island), text(name),
               u16(len(territories)), *territories,
               u16(len(missions)), *missions,
               u16(len(objects)), *objects)


def pm_mission(tid, model, scale, default_orientation, degrees):
    """A special mission on a territory: the guard's model, its scale and
    whether it keeps its own facing (else it turns by degrees)."""
    return cat(u32(tid), text(model), *(u32(x) for x in scale), u8(default_orientation), f32(degrees))


# The home island the data root's shapes draw (tools/makeIslandShapes.py):
# territories 1 2 3 over 4 5 6, each a neighbour of those across its edges;
# 3, 5 and 6 closed. A guard post watches territory 4; a second mission
# names a model outside the data root, which the client skips.
HOME_ISLAND_OPEN = (1, 2, 4)
HOME_ISLAND_LINKS = {1: [2, 4], 2: [1, 3, 5], 3: [2, 6], 4: [1, 5], 5: [2, 4, 6], 6: [3, 5]}


def home_island_zone(zid):
    territories = [pm_territory(t, 1 if t in HOME_ISLAND_OPEN else 0, HOME_ISLAND_LINKS[t]) for t in range(1, 7)]
    missions = [pm_mission(4, "vexa/data/islands/pve/guard.dts", (1, 1, 1), 1, 0.0),
                pm_mission(6, "../../guard.dts", (1, 1, 1), 0, 90.0)]
    return pm_zone(zid, 1, "Home Isle", territories, missions, [])


def pm_territory_info(tid):
    """Kind 5: what the panel shows of a home-island territory (no mobs)."""
    return patria_map(5, u32(tid), text("Fields of the home island."), text("Territory %d" % tid), text(""),
                      u32(1), u32(5), u16(1), s32(0))
