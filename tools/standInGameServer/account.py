"""The stand-in's demonstration account (gameserver.py --account): whoever
logs in, with any user name and password, is let in to an account that has a
home island of the Covenant, a hero, a small army and a place on both world
maps, so that the screens after the login have something to show.

DemoAccounts.login(body) gives the frames that answer a login,
DemoAccounts.answer(type, body) those that answer one of the client's
requests (the world maps, the medals, a battle, an account registration,
the army's requests, the quest list, a player's information), or none. A request for a battle is answered at once
with a skirmish against the stand-in player "Rival" (its army mob squads
the match spawns), one for a mission with the mission on the glade;
matchplayer.py plays either to its end (the client's
acceptance is answered by the server's, its data request by the match data;
gameserver.py hands the match-state parts to DemoAccounts.match)."""

from armyRecords import (army_hq_message, army_unit, category, customization, init_entry,
                         item, item_type, lookup, modifier, offer, stats, template, unit_type)
from armyRecords import (disband_result, dissolve_result, equip_result, purchase_result,
                         repair_result, train_result, unequip_result)
import matchplayer
from wire import (Reader, account_response, customize, f32, frame, i32, login_response,
                  medal_data, patria_data, player_info, quest_entry, read_login, string, u8,
                  u16, u32, user_medal_list)
from worldMapRecords import (BATTLE_MAP, PATRIA_MAP, battle_map, home_island_zone, patria_map,
                             pm_territory_info, world_island_entry, world_island_zone)

USER_ID = 1
COVENANT = 3
RATING = 1200
ARMY_HQ = 37
REGISTRATION = 39
MATCH_REQUEST, MATCH_REQUEST_NAMED, MATCH_INFO = 4, 5, 7
MATCH_DATA_REQUEST, MISSION_REQUEST, MATCH_ACCEPT = 8, 15, 41  # answered by the match
QUEST_LIST_REQUEST, SINGLE_PLAYER_LIST = 18, 19
PLAYER_INFO_REQUEST, PLAYER_INFO = 21, 22
# The quests the account is offered: id, spirit quest, title.
QUESTS = [(31, 0, "The Drowned Shrine"), (32, 1, "Whispers of the Fallen")]
MEDAL_DATA, USER_MEDALS, USER_MEDAL_REQUEST = 44, 45, 46
WRONG_CREDENTIALS, CREATE_PATRIA = 1, 7
# The hero's looks (type 35, before the maps that show the hero): a male
# hero (base 2) of the catalogue's second pattern, its first variation.
CUSTOMIZE, HERO_PATTERN, HERO_HEAD, HERO_MALE, HERO_VARIATION = 35, 1, 0, 2, 0

# --- the army ----------------------------------------------------------------------

WEAPON, ARMOR, RESOURCE = 1, 2, 5
SPEAR, LEATHER, SOUL_SHARD, METAL, STONE, WOOD = 100, 101, 104, 105, 106, 107
HERO, PIKEMEN, ARCHERS = 1, 7, 8


def army_init():
    """Pikemen (from a template) and archers, a hero, a stockpile of
    resources and a spear, and one market offer."""
    records = lookup(
        modifiers=[modifier(11, "Sharp Point", "", factors={"meleeDamage": 1.1}),
                   modifier(12, "Tough Hide", "", amounts={"defence": 3.0})],
        categories=[category(WEAPON, "Weapon", "Spear"), category(ARMOR, "Armor", ""),
                    category(RESOURCE, "Resource", "")],
        item_types=[
            item_type(SPEAR, "Spear", WEAPON, 8, modifiers=[11], usable=[PIKEMEN]),
            item_type(LEATHER, "Leather Armor", ARMOR, 4, modifiers=[12]),
            item_type(SOUL_SHARD, "Soul Shard", RESOURCE, 1),
            item_type(METAL, "Metal", RESOURCE, 1),
            item_type(STONE, "Stone", RESOURCE, 1),
            item_type(WOOD, "Wood", RESOURCE, 1),
        ])
    pikemen = stats(10.0, 100.0, 40.0, 1600.0, 150.0, 100.0, 2.0, 0.0, 0.0, 0.0, 500.0, 7.0)
    archers = stats(5.0, 80.0, 10.0, 1920.0, 100.0, 90.0, 1.5, 30.0, 3200.0, 2500.0, 450.0, 2.0)
    hero = stats(20.0, 300.0, 60.0, 1280.0, 200.0, 120.0, 3.0, 0.0, 0.0, 0.0, 600.0, 1.0)
    return init_entry(
        capacity=12, proficiency=9, consumable_level=1, hero_level=1, dissolve=0.5,
        tribute=150, resources=(SOUL_SHARD, METAL, STONE, WOOD), lookup_section=records,
        unit_types=[unit_type(PIKEMEN, "Pikemen", pikemen, 250, 0.75)],
        templates=[template(PIKEMEN, 2, 0, 1, 3, 3, 0, [
            item(1, SPEAR, 1, "Unit%dWeapon" % PIKEMEN),
            item(2, LEATHER, 1, "Unit%dArmor" % PIKEMEN)])],
        stockpile=[item(10, SOUL_SHARD, 40, "Stockpile", position=0),
                   item(11, WOOD, 25, "Stockpile", position=1),
                   item(12, METAL, 10, "Stockpile", position=2),
                   item(13, STONE, 15, "Stockpile", position=3),
                   item(14, SPEAR, 1, "Stockpile", position=4)],
        hero_type=unit_type(HERO, "Thaumarch", hero, 0, 0.0),
        hero_looks=customization(1, 1, 1, 0),
        market=[offer(LEATHER, {0: 20}, 5, 5, [], [], True, [])],
        train_reserve=100, funds=500, supply=4.0,
        army_units=[army_unit(ARCHERS, "Archers", 1, 5, 30, 40, 1.5, False, archers, [], "", 1)],
        defence_curve=(1.0, 2.0, 3.0, 4.0), stockpile_params=(10, 20), extra_ints=(0, 0, 0),
        extra_floats=(0.0, 0.0), gnosis=10.0)


class DemoArmy:
    """What the demonstration army's requests change and answer: each
    request of an army message (type 37) gets its result, as a game server
    would give it, against the tribute, the free stockpile places and the
    squad counts of army_init."""

    PRICES = {LEATHER: 20}
    TRAIN_COST = {PIKEMEN: 250, ARCHERS: 40}
    CAPACITY = 12

    def __init__(self):
        self.tribute = 150
        self.funds = 500
        self.counts = {PIKEMEN: 2, ARCHERS: 1}
        self.used = {0, 1, 2, 3, 4}

    def free_place(self):
        place = next((p for p in range(self.CAPACITY) if p not in self.used), -1)
        if place >= 0:
            self.used.add(place)
        return place

    def answer(self, body):
        """The result entries for the requests of a message body."""
        reader = Reader(body)
        results = []
        for _ in range(reader.u32()):
            kind = reader.take(1)[0]
            if kind == 3:
                unit, item_id, place = reader.u32(), reader.u32(), reader.u32()
                owner = reader.take(1)[0]
                self.used.discard(place)
                results.append(equip_result(unit, item_id, 1, place, self.free_place(), owner))
            elif kind == 5:
                unit, item_id, owner = reader.u32(), reader.u32(), reader.take(1)[0]
                results.append(unequip_result(unit, item_id, 1, self.free_place(), owner))
            elif kind in (7, 9):
                unit = reader.u32()
                cost = self.TRAIN_COST.get(unit, 0)
                count = self.counts.get(unit, 0)
                if kind == 7 and self.funds >= cost:
                    self.funds -= cost
                    self.counts[unit] = count + 1
                    results.append(train_result(unit, 1, self.funds, 100, 4.0, count + 1))
                elif kind == 9 and count > 0:
                    self.funds += cost
                    self.counts[unit] = count - 1
                    results.append(disband_result(unit, 1, self.funds, 100, count - 1))
            elif kind == 11:
                item_id, method = reader.u32(), reader.u32()
                price = self.PRICES.get(item_id)
                if price is None:
                    results.append(purchase_result(item_id, method, 5, -1, False))
                elif price > self.tribute:
                    results.append(purchase_result(item_id, method, 2, -1, False))
                else:
                    self.tribute -= price
                    results.append(purchase_result(item_id, method, 1, self.free_place(), False))
            elif kind == 13:
                mode, place, item_id, _count = (reader.u32() for _ in range(4))
                if mode == 2:
                    results.append(dissolve_result(place, 2.5, 4, 40, 10.0))
                else:
                    results.append(dissolve_result(place, 0.0, 3 if mode == 1 else 2, 41, 12.5))
            elif kind == 15:
                _item_id, place, mode, points = (reader.u32() for _ in range(4))
                results.append(repair_result(place, points, mode, 1))
            else:
                raise ValueError("not a request the stand-in answers")
        return results


# --- the world maps ----------------------------------------------------------------

HOME_ZONE, HOME_TERRITORY = 1, 1
PVP_ZONE = 1


def patria_map_frames():
    """The home island's map (six territories, three of them closed) and the
    hero's place on it."""
    home = home_island_zone(HOME_ZONE)
    return [patria_map(3, u16(1), home), patria_map(4, u16(HOME_ZONE), u16(HOME_TERRITORY))]


def battle_map_frames(name):
    """A two by two world of one zone, the island of six territories, and
    the zone entered: territory 2 claimed by a blue convergence, 3 contested
    by another player with 330 of 600 seconds left."""
    world = world_island_zone(PVP_ZONE, "Ashen Vale")
    return [battle_map(5, u16(2), u16(2), u16(1), world),
            battle_map(6, world_island_entry(PVP_ZONE, USER_ID, name, 330, 600))]


def convergence_frame(name):
    """The player's convergence (the player its chancellor, two more
    members) and its conquest status: 3 of at most 5 territories claimed."""
    members = [(name, 1), ("Brena", 2), ("Corvin", 4)]
    membership = u8(2) + u8(1) + string(" [SG]") + string("Stormguild") + i32(len(members)) + \
        b"".join(u32(0) + u32(0) + u8(roles) + string(member) for member, roles in members)
    cap = u8(1) + u32(5) + u32(3) + u32(2) + f32(1.5) + f32(0.25)
    return battle_map(16, i32(2), cap, membership)


def medal_frames():
    """The medal catalogue (era medals 1 to 6, eternal medals 9 and 10)."""
    return [frame(MEDAL_DATA, medal_data(ids="1,2,3,4,5,6", eternal="9,10"))]


# The player's medals: era 5 is the current one.
USER_MEDALS_OF_ACCOUNT = "1:5:2,3:5:1,2:4:1,9:0:3"


# --- the conversation --------------------------------------------------------------


def patria_request(body):
    """The race a login asks its new home island to be of (1 to 3), or None
    when it asks for none; ValueError when the body is cut short."""
    reader = Reader(body)
    reader.take(6)                                         # two words, the build
    reader.string(), reader.string()                       # user name, password
    reader.take(4 + 2 + 4 + 1)                             # address, port, checksum, terms
    if reader.take(1) == b"\x01":                          # the machine's description
        reader.string()
        reader.take(3 * 4 + 4 + 4)
        reader.string(), reader.string(), reader.string()
        reader.take(3 * 4)
    if reader.take(1) != b"\x01":
        return None
    return reader.u32()


class DemoAccounts:
    """Every user name is an account, whatever its password (neither may be
    empty). A name registered on the account form during this run, or one
    that starts with "new", has no home island yet: its first login is asked
    to make one (and shows the home-island screen); the login that carries
    the choice is let in with an island of that race."""

    def __init__(self, lobby_flags=0):
        # The lobby's feature locks the patria data carry (bit 0 world map,
        # 1 web page, 2 army headquarters, 3 medals).
        self.lobby_flags = lobby_flags
        self.registered = set()
        self.races = {}
        self.name = ""
        self.army = DemoArmy()
        self.match = None
        self.seed = 0

    def offer_match(self, mission):
        """A match of matchplayer.py with this account its player 1 and
        host: the mission on the glade when a mission was asked for, else a
        skirmish against the stand-in "Rival", whose side has no client: its
        army comes as mob squads, and the battle ends when either side has
        lost its last unit (the start window shows both players). Each side
        has its team colour, as the combat display's battle gives them."""
        colours = matchplayer.HUD_COLOURS
        me = {"id": USER_ID, "name": self.name, "race": COVENANT, "rating": RATING,
              "colour": colours["own"]}
        rival = {"id": USER_ID + 1, "name": "Rival", "race": 1, "rating": 1180,
                 "colour": colours["rival"]}
        description = dict(matchplayer.MISSION, players=[me]) if mission else \
            dict(matchplayer.skirmish(), players=[me, rival])
        self.match = matchplayer.MatchPlayer(dict(description, clients=[USER_ID]),
                                             seed=self.seed)
        self.match.enter("offered")
        return [self.match.offer(USER_ID)]

    def login(self, body):
        """The frames that answer a login (type 1): an empty user name or
        password is refused as wrong."""
        fields = read_login(body)
        if not fields["user"] or not fields["password"]:
            return [frame(2, login_response(result=WRONG_CREDENTIALS))]
        self.name = fields["user"]
        race = patria_request(body)
        if race is not None:
            self.races[self.name] = race if race in (1, 2, 3) else COVENANT
        elif self.name not in self.races and (
                self.name in self.registered or self.name.lower().startswith("new")):
            return [frame(2, login_response(result=CREATE_PATRIA))]
        return self.let_in(self.races.get(self.name, COVENANT))

    def let_in(self, race):
        """Accepted, then the player's records, the army, the hero's looks and
        both maps."""
        self.army = DemoArmy()
        return [frame(2, login_response(result=0)),
                frame(20, patria_data(race=race, rating=RATING, flags=self.lobby_flags)),
                frame(22, player_info(user_id=USER_ID, name=self.name, rating=RATING, race=race)),
                frame(ARMY_HQ, army_hq_message([(1, army_init())])),
                frame(CUSTOMIZE, customize(1, HERO_PATTERN, HERO_HEAD, HERO_MALE, HERO_VARIATION))] + \
            patria_map_frames() + battle_map_frames(self.name) + \
            [convergence_frame(self.name)] + medal_frames()

    def answer(self, message_type, body):
        """The frames answering a request of the client (a world map asked
        for again, the player's medals, a battle, an account registration),
        or an empty list."""
        if message_type == BATTLE_MAP and body[:1] == b"\x01":
            # A map sent again replaces the client's, membership and all: the
            # convergence comes with it, as at the login.
            return battle_map_frames(self.name) + [convergence_frame(self.name)]
        if message_type == PATRIA_MAP and body[:1] == b"\x01":
            return patria_map_frames()
        if message_type == PATRIA_MAP and body[:1] == b"\x06" and len(body) >= 5:
            return [pm_territory_info(Reader(body[1:]).u32())]
        if message_type == USER_MEDAL_REQUEST:
            return [frame(USER_MEDALS, user_medal_list(USER_MEDALS_OF_ACCOUNT, era=5))]
        if message_type in (MATCH_REQUEST, MATCH_REQUEST_NAMED, MISSION_REQUEST):
            return self.offer_match(message_type == MISSION_REQUEST)
        if message_type in (MATCH_ACCEPT, MATCH_DATA_REQUEST) and self.match:
            return [data for _, data in self.match.answer(USER_ID, message_type, body)]
        if message_type == ARMY_HQ:
            results = self.army.answer(body)
            return [frame(ARMY_HQ, army_hq_message(results))] if results else []
        if message_type == QUEST_LIST_REQUEST:
            quests = b"".join(quest_entry(q, spirit=spirit, title=title)
                              for q, spirit, title in QUESTS)
            return [frame(SINGLE_PLAYER_LIST, i32(0) + i32(len(QUESTS)) + quests + u32(0))]
        if message_type == PLAYER_INFO_REQUEST and len(body) >= 4:
            user_id = Reader(body).u32()
            name = self.name if user_id == USER_ID else "Rival"
            return [frame(PLAYER_INFO, player_info(user_id=user_id, name=name, rating=RATING,
                                                   race=self.races.get(self.name, COVENANT)))]
        if message_type == REGISTRATION:
            self.registered.add(Reader(body).string())
            return [frame(40, account_response())]
        return []
