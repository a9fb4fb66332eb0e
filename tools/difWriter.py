"""Interior files (".dif") written byte by byte from plain descriptions.

interior_bytes(level) writes one interior record from a dict of its tables
(see empty_level() for every key and its element shape); resource_bytes(...)
the whole file around the records (version, preview picture, sub-objects,
triggers, children, force fields, special nodes, the alternate collision
section and the entities). lmap_tg(code, dx, dy) packs one light-map texture
generation.

house(...) describes a small building of axis-aligned boxes: rooms (empty
zones), openings (doors) between them and to the outside, solid walls
around; it builds the BSP (axis planes from the boxes' faces), the zones and
their surfaces, the portals, one convex hull per solid box with its emit
and poly-list strings, the coordinate bins and a light map (via pngWriter).

Standard library only; the same description gives the same bytes."""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pngWriter import png  # noqa: E402

FLIP = 0x8000
LEAF = 0x8000
SOLID = 0x4000
NO_ZONE = 0x0FFF
NULL_SURFACE = 0x80000000


def u8(v):
    return struct.pack("<B", v)


def u16(v):
    return struct.pack("<H", v)


def u32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def f32(v):
    return struct.pack("<f", v)


def point(p):
    return b"".join(f32(c) for c in p)


def string(text):
    data = text.encode("latin-1") if isinstance(text, str) else text
    return u8(len(data)) + data


def table(items, write, count=None):
    """A count (the list's length unless given) and each item written."""
    return u32(len(items) if count is None else count) + b"".join(write(i) for i in items)


def lmap_tg(code, dx, dy):
    return u16(code) + f32(dx) + f32(dy)


def colour(rgba):
    return bytes(rgba)


def empty_level():
    """Every table of an interior record, empty; counts of None are the
    tables' lengths (a number writes that count instead: a lying count)."""
    return {
        "version": 0, "detail": 0, "min_pixels": 0,
        "box": ((0, 0, 0), (1, 1, 1)), "sphere": ((0.5, 0.5, 0.5), 1.0),
        "alarm": 0, "light_states": 0,
        "normals": [],          # (x, y, z)
        "planes": [],           # (normal index, d)
        "points": [],           # (x, y, z)
        "point_vis": [],
        "texgens": [],          # ((sx, sy, sz, sd), (tx, ty, tz, td))
        "nodes": [],            # (plane ref, front, back)
        "solid_leaves": [],     # (first solid leaf surface, count)
        "materials": [],        # names
        "windings": [],
        "winding_indices": [],  # (start, count)
        "zones": [],            # (portal start, portal count, surface start, surface count, flags)
        "zone_surfaces": [],
        "zone_portals": [],
        "portals": [],          # (plane ref, fan count, fan start, front zone, back zone)
        "surfaces": [],         # dicts, see surface()
        "normal_lmaps": [], "alarm_lmaps": [],
        "null_surfaces": [],    # (winding start, plane ref, flags, winding count)
        "lightmaps": [],        # (PNG bytes, direction PNG bytes, flag)
        "solid_leaf_surfaces": [],
        "anim1": [], "anim2": [], "anim3": [], "anim4": b"", "anim5": b"",
        "hulls": [],            # dicts, see house()
        "emit_strings": b"", "hull_indices": [], "hull_planes": [],
        "emit_indices": [], "hull_surfaces": [], "poly_planes": [],
        "poly_points": [], "poly_strings": b"",
        "bins": [(0, 0)] * 256, "bin_indices": [], "bin_mode": 0,
        "ambient": (0, 0, 0, 255), "alarm_ambient": (0, 0, 0, 255),
        "reserved": (0, 0, 0), "extension": None,  # None, or (value, must-be-0)
        "counts": {},           # table name -> count written instead of its length
    }


def surface(winding_start, winding_count, plane, material=0, texgen=0, flags=0,
            fan_mask=None, tg=lmap_tg(0x00C3, 0.0, 0.0), lmap=(0, 0, 4, 4)):
    return {"winding_start": winding_start, "winding_count": winding_count, "plane": plane,
            "material": material, "texgen": texgen, "flags": flags,
            "fan_mask": (1 << winding_count) - 1 if fan_mask is None else fan_mask,
            "tg": tg, "lmap": lmap}


def surface_bytes(s):
    return (u32(s["winding_start"]) + u8(s["winding_count"]) + u16(s["plane"]) +
            u16(s["material"]) + u32(s["texgen"]) + u8(s["flags"]) + u32(s["fan_mask"]) +
            s["tg"] + u16(0) + u32(0) + bytes(s["lmap"]) + u8(0))


def hull_bytes(h):
    return (u32(h["start"]) + u16(h["count"]) +
            b"".join(f32(v) for v in h["bounds"]) +  # min x, max x, min y, max y, min z, max z
            u32(h["surface_start"]) + u16(h["surface_count"]) + u32(h["plane_start"]) +
            u32(h["poly_plane_start"]) + u32(h["poly_point_start"]) + u32(h["poly_string_start"]))


def collision_bytes(lv, count):
    return (table(lv["hulls"], hull_bytes, count("hulls")) +
            table(lv["emit_strings"], u8, count("emit_strings")) +
            table(lv["hull_indices"], u32, count("hull_indices")) +
            table(lv["hull_planes"], u16, count("hull_planes")) +
            table(lv["emit_indices"], u32, count("emit_indices")) +
            table(lv["hull_surfaces"], u32, count("hull_surfaces")) +
            table(lv["poly_planes"], u16, count("poly_planes")) +
            table(lv["poly_points"], u32, count("poly_points")) +
            table(lv["poly_strings"], u8, count("poly_strings")))


def null_surface_bytes(n):
    return u32(n[0]) + u16(n[1]) + u8(n[2]) + u8(n[3])


def interior_bytes(lv):
    counts = lv["counts"]

    def count(name):
        return counts.get(name)
    out = [u32(lv["version"]), u32(lv["detail"]), u32(lv["min_pixels"]),
           point(lv["box"][0]), point(lv["box"][1]), point(lv["sphere"][0]), f32(lv["sphere"][1]),
           u8(lv["alarm"]), u32(lv["light_states"]),
           table(lv["normals"], point, count("normals")),
           table(lv["planes"], lambda p: u16(p[0]) + f32(p[1]), count("planes")),
           table(lv["points"], point, count("points")),
           table(lv["point_vis"], u8, count("point_vis")),
           table(lv["texgens"], lambda t: b"".join(f32(v) for v in t[0] + t[1]), count("texgens")),
           table(lv["nodes"], lambda n: u16(n[0]) + u16(n[1]) + u16(n[2]), count("nodes")),
           table(lv["solid_leaves"], lambda s: u32(s[0]) + u16(s[1]), count("solid_leaves")),
           u8(1) + table(lv["materials"], string, count("materials")),
           table(lv["windings"], u32, count("windings")),
           table(lv["winding_indices"], lambda w: u32(w[0]) + u32(w[1]), count("winding_indices")),
           table(lv["zones"], lambda z: u16(z[0]) + u16(z[1]) + u32(z[2]) + u16(z[3]) + u16(z[4]),
                 count("zones")),
           table(lv["zone_surfaces"], u16, count("zone_surfaces")),
           table(lv["zone_portals"], u16, count("zone_portals")),
           table(lv["portals"], lambda p: u16(p[0]) + u16(p[1]) + u32(p[2]) + u16(p[3]) + u16(p[4]),
                 count("portals")),
           table(lv["surfaces"], surface_bytes, count("surfaces")),
           table(lv["normal_lmaps"], u8, count("normal_lmaps")),
           table(lv["alarm_lmaps"], u8, count("alarm_lmaps")),
           table(lv["null_surfaces"], null_surface_bytes, count("null_surfaces")),
           table(lv["lightmaps"], lambda m: m[0] + m[1] + u8(m[2]), count("lightmaps")),
           table(lv["solid_leaf_surfaces"], u32, count("solid_leaf_surfaces")),
           table(lv["anim1"], lambda a: u32(a[0]) + u32(a[1]) + u16(a[2]) + u16(a[3]) + u32(a[4])),
           table(lv["anim2"], lambda a: bytes(a[0:3]) + u32(a[3]) + u32(a[4]) + u16(a[5])),
           table(lv["anim3"], lambda a: u32(a[0]) + u32(a[1]) + u16(a[2])),
           u32(len(lv["anim4"])) + u32(0) + lv["anim4"],
           u32(len(lv["anim5"])) + lv["anim5"] + u32(0),
           collision_bytes(lv, count),
           b"".join(u32(b[0]) + u32(b[1]) for b in lv["bins"]),
           table(lv["bin_indices"], u16, count("bin_indices")),
           u32(lv["bin_mode"]), colour(lv["ambient"]), colour(lv["alarm_ambient"]),
           b"".join(u32(r) for r in lv["reserved"])]
    if lv["extension"] is None:
        out.append(u32(0))
    else:
        out.append(u32(1) + u32(lv["extension"][0]) + u32(lv["extension"][1]))
    return b"".join(out)


def alternate_bytes(lv, version=0):
    """The alternate collision section of a level's own tables."""
    def count(name):
        return lv["counts"].get(name)
    return (u32(version) + collision_bytes(lv, count) +
            table(lv["null_surfaces"], null_surface_bytes) + table(lv["points"], point) +
            table([lv["normals"][n] + (d,) for n, d in lv["planes"]], point_and_d) +
            table(lv["windings"], u32) +
            table(lv["winding_indices"], lambda w: u32(w[0]) + u32(w[1])))


def point_and_d(p):
    return b"".join(f32(v) for v in p)


def dictionary(entries):
    return table(entries, lambda e: string(e[0]) + string(e[1]))


def trigger_bytes(t):
    return (string(t.get("name", "trigger")) + string(t.get("second", "")) +
            dictionary(t.get("dict", [])) + table(t.get("points", []), point) +
            table(t.get("planes", []), point_and_d) +
            table(t.get("edges", []), lambda e: b"".join(u32(v) for v in e)) +
            point(t.get("offset", (0, 0, 0))))


def child_bytes(c):
    return (string(c.get("name", "child")) + string(c.get("second", "")) + u32(c.get("index", 0)) +
            point(c.get("offset", (0, 0, 0))) + dictionary(c.get("dict", [])) +
            table(c.get("ids", []), u32) +
            table(c.get("waypoints", []),
                  lambda w: point(w[0]) + point_and_d(w[1]) + u32(w[2]) + u32(w[3])) +
            u32(c.get("final", 0)))


def force_field_bytes(f):
    return (u32(f.get("version", 0)) + string(f.get("name", "field")) +
            table(f.get("names", []), string) + point((0, 0, 0)) + point((1, 1, 1)) +
            point((0.5, 0.5, 0.5)) + f32(1.0) +
            table(f.get("normals", [(0, 0, 1)]), point) +
            table(f.get("planes", [(0, 0.0)]), lambda p: u16(p[0]) + f32(p[1])) +
            table(f.get("points", [(0, 0, 0)]), point) +
            table(f.get("nodes", [(0, LEAF | SOLID, LEAF)]),
                  lambda n: u16(n[0]) + u16(n[1]) + u16(n[2])) +
            table(f.get("solid_leaves", [(0, 1)]), lambda s: u32(s[0]) + u16(s[1])) +
            table(f.get("windings", [0, 0, 0]), u32) +
            table(f.get("surfaces", [(0, 3, 0, 0, 7)]),
                  lambda s: u32(s[0]) + u8(s[1]) + u16(s[2]) + u8(s[3]) + u32(s[4])) +
            table(f.get("solid_leaf_surfaces", [0]), u32) + colour(f.get("colour", (255, 0, 0, 128))))


def spec_node_bytes(s):
    return string(s.get("name", "node")) + point(s.get("position", (0, 0, 0)))


def entity_bytes(e):
    return (string(e.get("name", "entity")) + string(e.get("second", "")) +
            point(e.get("position", (0, 0, 0))) + dictionary(e.get("dict", [])))


def resource_bytes(details, subobjects=(), triggers=(), children=(), fields=(), spec_nodes=(),
                   alternate=None, alternate_flag=None, entity_flag=0, entities=(),
                   version=44, preview=None, detail_count=None):
    """The whole file. details and subobjects are record bytes (interior_bytes);
    alternate the section's bytes (alternate_bytes), written after flag 1."""
    out = [u32(version)]
    if version != 44:
        return b"".join(out)
    out.append(u8(0) if preview is None else u8(1) + preview)
    out.append(u32(len(details) if detail_count is None else detail_count) + b"".join(details))
    out.append(u32(len(subobjects)) + b"".join(subobjects))
    out.append(table(list(triggers), trigger_bytes))
    out.append(table(list(children), child_bytes))
    out.append(table(list(fields), force_field_bytes))
    out.append(table(list(spec_nodes), spec_node_bytes))
    flag = (1 if alternate is not None else 0) if alternate_flag is None else alternate_flag
    out.append(u32(flag) + (alternate or b""))
    out.append(u32(entity_flag))
    if entity_flag == 2:
        out.append(table(list(entities), entity_bytes) + u32(0))
    return b"".join(out)


# --- the house builder ------------------------------------------------------------------

class Boxes:
    """Space labelled by boxes: inside the shell each point belongs to the
    first room or opening box holding it (its zone), else it is solid;
    outside the shell it is zone 0."""

    def __init__(self, shell, empties):
        self.shell = shell        # (min, max)
        self.empties = empties    # [((min, max), zone)]

    def label(self, p):
        lo, hi = self.shell
        if not all(lo[i] < p[i] < hi[i] for i in range(3)):
            return 0
        for (blo, bhi), zone in self.empties:
            if all(blo[i] < p[i] < bhi[i] for i in range(3)):
                return zone
        return "solid"

    def cuts(self, axis):
        values = {self.shell[0][axis], self.shell[1][axis]}
        for (blo, bhi), _ in self.empties:
            values.update((blo[axis], bhi[axis]))
        return sorted(values)


FAR = 1.0e4


def cells(boxes, lo, hi):
    """Centres of the arrangement's cells within the region (lo, hi)."""
    per_axis = []
    for axis in range(3):
        edges = [lo[axis]] + [v for v in boxes.cuts(axis) if lo[axis] < v < hi[axis]] + [hi[axis]]
        per_axis.append([(a + b) / 2 for a, b in zip(edges, edges[1:])])
    return [(x, y, z) for x in per_axis[0] for y in per_axis[1] for z in per_axis[2]]


class Builder:
    def __init__(self):
        self.lv = empty_level()
        self.plane_refs = {}

    def point(self, p):
        self.lv["points"].append(tuple(float(c) for c in p))
        return len(self.lv["points"]) - 1

    def axis_plane(self, axis, value, flipped=False):
        """The plane reference of the axis plane at value; flipped faces -axis."""
        key = (axis, value)
        if key not in self.plane_refs:
            self.lv["normals"].append(tuple(1.0 if i == axis else 0.0 for i in range(3)))
            self.lv["planes"].append((len(self.lv["normals"]) - 1, -float(value)))
            self.plane_refs[key] = len(self.lv["planes"]) - 1
        return self.plane_refs[key] | (FLIP if flipped else 0)


def face_corners(lo, hi, axis, side):
    """The four corners of a box face in loop order."""
    a, b = [i for i in range(3) if i != axis]
    v = hi[axis] if side else lo[axis]
    out = []
    for ua, ub in ((lo[a], lo[b]), (hi[a], lo[b]), (hi[a], hi[b]), (lo[a], hi[b])):
        p = [0.0, 0.0, 0.0]
        p[axis], p[a], p[b] = v, ua, ub
        out.append(tuple(p))
    return out


def build_bsp(b, boxes, lo, hi, solids):
    """Node list entries appended to b.lv['nodes']; returns the child value."""
    labels = {boxes.label(c) for c in cells(boxes, lo, hi)}
    if len(labels) == 1:
        label = labels.pop()
        if label == "solid":
            solids.append((lo, hi))
            return LEAF | SOLID | (len(solids) - 1)
        return LEAF | label
    for axis in range(3):
        inner = [v for v in boxes.cuts(axis) if lo[axis] < v < hi[axis]]
        if inner:
            value = inner[len(inner) // 2]
            break
    index = len(b.lv["nodes"])
    b.lv["nodes"].append(None)
    back_hi = list(hi)
    back_hi[axis] = value
    front_lo = list(lo)
    front_lo[axis] = value
    front = build_bsp(b, boxes, tuple(front_lo), hi, solids)
    back = build_bsp(b, boxes, lo, tuple(back_hi), solids)
    b.lv["nodes"][index] = (b.axis_plane(axis, value), front, back)
    return index


def strip_order(loop):
    """A quad's loop as the triangle strip the windings store: 0, 1, 3, 2."""
    return [loop[0], loop[1], loop[3], loop[2]]


def clockwise(loop, axis, facing_positive):
    """The loop turned clockwise as seen from the side its normal points to
    (a point is inside a surface when it lies right of every edge)."""
    u = [loop[1][i] - loop[0][i] for i in range(3)]
    v = [loop[2][i] - loop[1][i] for i in range(3)]
    turn = u[(axis + 1) % 3] * v[(axis + 2) % 3] - u[(axis + 2) % 3] * v[(axis + 1) % 3]
    return list(reversed(loop)) if (turn > 0) == facing_positive else list(loop)


def add_surface(b, corners, axis, value, facing_positive, zone_list, flags=0):
    start = len(b.lv["windings"])
    loop = clockwise(corners, axis, facing_positive)
    b.lv["windings"].extend(b.point(c) for c in strip_order(loop))
    a, c = [i for i in range(3) if i != axis]
    code = {(0, 1): 0, (0, 2): 1, (1, 2): 3}[(a, c)]  # the axes that carry the scales
    tg = lmap_tg((code << 13) | (3 << 6) | 3, 0.0, 0.0)
    b.lv["surfaces"].append(surface(start, 4, b.axis_plane(axis, value, not facing_positive),
                                    flags=flags, tg=tg))
    zone_list.append(len(b.lv["surfaces"]) - 1)


def box_hull(b, lo, hi):
    """One convex hull for a solid box: corners, faces, emit and poly-list strings."""
    lv = b.lv
    corners = [(x, y, z) for x in (lo[0], hi[0]) for y in (lo[1], hi[1]) for z in (lo[2], hi[2])]
    start = len(lv["hull_indices"])
    lv["hull_indices"].extend(b.point(c) for c in corners)
    faces = []  # (plane ref, local corner numbers in loop order)
    for axis in range(3):
        for side in (0, 1):
            loop = [corners.index(c) for c in face_corners(lo, hi, axis, side)]
            faces.append((b.axis_plane(axis, hi[axis] if side else lo[axis], not side), loop))
    plane_start = len(lv["hull_planes"])
    lv["hull_planes"].extend(f[0] for f in faces)
    # One emit string for every corner: the whole box.
    edges = set()
    for _, loop in faces:
        for k in range(4):
            edges.add(tuple(sorted((loop[k], loop[(k + 1) % 4]))))
    emit = [8] + list(range(8)) + [len(edges)] + [v for e in sorted(edges) for v in e] + [6]
    for k, (_, loop) in enumerate(faces):
        emit += [4, k] + loop
    offset = len(lv["emit_strings"])
    lv["emit_strings"] += bytes(emit)
    lv["emit_indices"].extend([offset] * 8)
    poly_plane_start = len(lv["poly_planes"])
    lv["poly_planes"].extend(f[0] for f in faces)
    poly_point_start = len(lv["poly_points"])
    lv["poly_points"].extend(lv["hull_indices"][start:start + 8])
    masks = [1 << (k % 8) for k in range(6)]
    point_masks = [0] * 8
    for k, (_, loop) in enumerate(faces):
        for v in loop:
            point_masks[v] |= masks[k]
    text = [6] + masks + [0, 8] + point_masks + [6]
    for k, (_, loop) in enumerate(faces):
        text += [4, masks[k], k]
        for v in loop:
            text += [0, v]
    string_start = len(lv["poly_strings"])
    lv["poly_strings"] += bytes(text)
    lv["hulls"].append({"start": start, "count": 8,
                        "bounds": (lo[0], hi[0], lo[1], hi[1], lo[2], hi[2]),
                        "surface_start": len(lv["hull_surfaces"]), "surface_count": 0,
                        "plane_start": plane_start, "poly_plane_start": poly_plane_start,
                        "poly_point_start": poly_point_start, "poly_string_start": string_start})


def touching_surfaces(b, lo, hi):
    """Surfaces lying in a face of the box and overlapping it."""
    out = []
    pts = b.lv["points"]
    for index, s in enumerate(b.lv["surfaces"]):
        ws = [pts[w] for w in b.lv["windings"][s["winding_start"]:s["winding_start"] + s["winding_count"]]]
        smin = [min(p[i] for p in ws) for i in range(3)]
        smax = [max(p[i] for p in ws) for i in range(3)]
        for axis in range(3):
            others = [i for i in range(3) if i != axis]
            if (smin[axis] == smax[axis] and smin[axis] in (lo[axis], hi[axis]) and
                    all(smin[i] < hi[i] and smax[i] > lo[i] for i in others)):
                out.append(index)
                break
    return out


def house(rooms, openings, portals, shell, lightmap_size=8):
    """rooms and openings: [((min, max), zone)]; portals: [(axis, value,
    (min, max) of the opening's face, front zone, back zone)]; shell: the
    building's outer box. Returns the level's dict."""
    b = Builder()
    lv = b.lv
    boxes = Boxes(shell, list(openings) + list(rooms))
    solids = []
    lo = (-FAR, -FAR, -FAR)
    hi = (FAR, FAR, FAR)
    build_bsp(b, boxes, lo, hi, solids)
    zone_count = 1 + max(z for _, z in rooms)
    zone_surfaces = [[] for _ in range(zone_count)]
    # Outside faces of the shell, seen from outside (zone 0).
    for axis in range(3):
        for side in (0, 1):
            value = shell[1][axis] if side else shell[0][axis]
            add_surface(b, face_corners(shell[0], shell[1], axis, side), axis, value, side == 1,
                        zone_surfaces[0], flags=0x10)
    # Each room's six faces, seen from inside.
    for (rlo, rhi), zone in rooms:
        for axis in range(3):
            for side in (0, 1):
                value = rhi[axis] if side else rlo[axis]
                add_surface(b, face_corners(rlo, rhi, axis, side), axis, value, side == 0,
                            zone_surfaces[zone])
    # Portals: one fan each over their opening's face.
    zone_portals = [[] for _ in range(zone_count)]
    for index, (axis, value, (flo, fhi), front, back) in enumerate(portals):
        face_lo, face_hi = list(flo), list(fhi)
        face_lo[axis] = face_hi[axis] = value
        start = len(lv["windings"])
        # Wound like the surfaces: clockwise seen from the side the portal's
        # plane faces, so that the planes a scoping point builds through its
        # edges face into the view.
        corners = face_corners(face_lo, face_hi, axis, 0)[::-1]
        lv["windings"].extend(b.point(c) for c in corners)
        lv["winding_indices"].append((start, 4))
        lv["portals"].append((b.axis_plane(axis, value), 1, len(lv["winding_indices"]) - 1,
                              front, back))
        zone_portals[front].append(index)
        zone_portals[back].append(index)
    for zone in range(zone_count):
        lv["zones"].append((len(lv["zone_portals"]), len(zone_portals[zone]),
                            len(lv["zone_surfaces"]), len(zone_surfaces[zone]), 0))
        lv["zone_portals"].extend(zone_portals[zone])
        lv["zone_surfaces"].extend(zone_surfaces[zone])
    # Solid leaves within the shell become hulls; each leaf lists the
    # surfaces on its faces.
    for slo, shi in solids:
        touching = touching_surfaces(b, slo, shi)
        lv["solid_leaves"].append((len(lv["solid_leaf_surfaces"]), len(touching)))
        lv["solid_leaf_surfaces"].extend(touching)
        box_hull(b, slo, shi)
        lv["hulls"][-1]["surface_count"] = len(touching)
        lv["hull_surfaces"].extend(touching)
    lv["materials"] = ["textures/stone", "wood"]
    lv["texgens"] = [((0.25, 0, 0, 0), (0, 0.25, 0, 0))]
    n = len(lv["surfaces"])
    lv["normal_lmaps"] = [0] * n
    lv["alarm_lmaps"] = [0] * n
    size = lightmap_size
    gradient = png(size, size, lambda x, y: (32 + 200 * x // size, 32 + 200 * y // size, 96, 255))
    flat = png(2, 2, lambda x, y: (128, 128, 255, 255))
    lv["lightmaps"] = [(gradient, flat, 1)]
    lv["box"] = (tuple(shell[0]), tuple(shell[1]))
    centre = tuple((a + c) / 2 for a, c in zip(shell[0], shell[1]))
    lv["sphere"] = (centre, max(c - a for a, c in zip(shell[0], shell[1])))
    lv["point_vis"] = [1] * len(lv["points"])
    bin_hulls(lv)
    lv["ambient"] = (40, 40, 48, 255)
    return lv


def bin_hulls(lv):
    (x0, y0, _), (x1, y1, _) = lv["box"]
    cx, cy = (x1 - x0) / 16, (y1 - y0) / 16
    lv["bins"], lv["bin_indices"] = [], []
    for i in range(16):
        for j in range(16):
            lo_x, hi_x = x0 + i * cx, x0 + (i + 1) * cx
            lo_y, hi_y = y0 + j * cy, y0 + (j + 1) * cy
            inside = [k for k, h in enumerate(lv["hulls"])
                      if h["bounds"][0] <= hi_x and h["bounds"][1] >= lo_x and
                      h["bounds"][2] <= hi_y and h["bounds"][3] >= lo_y]
            lv["bins"].append((len(lv["bin_indices"]), len(inside)))
            lv["bin_indices"].extend(inside)


def two_rooms():
    """The two-room house: outside -> front door (x = 0) -> room 1 -> two
    doorways (x = 11) -> room 2. Rooms are 10 x 10 x 10, walls 1 thick."""
    shell = ((-1, -1, -1), (22, 11, 11))
    rooms = [(((0, 0, 0), (10, 10, 10)), 1), (((11, 0, 0), (21, 10, 10)), 2)]
    openings = [(((-1, 4, 0), (0, 6, 8)), 0),      # the front door, part of the outside
                (((10, 4, 0), (11, 6, 8)), 1),     # doorways, part of room 1
                (((10, 1, 0), (11, 2, 8)), 1)]
    portals = [(0, 0, ((0, 4, 0), (0, 6, 8)), 1, 0),
               (0, 11, ((11, 4, 0), (11, 6, 8)), 2, 1),
               (0, 11, ((11, 1, 0), (11, 2, 8)), 2, 1)]
    return house(rooms, openings, portals, shell)


def floor_slab():
    """The smallest whole level: the plane z = 0 with the outside above and
    solid below, the floor's surface, one hull under it, a 1 x 1 light map."""
    b = Builder()
    lv = b.lv
    floor = b.axis_plane(2, 0)
    lv["nodes"] = [(floor, LEAF | 0, LEAF | SOLID | 0)]
    zone_surfaces = []
    add_surface(b, face_corners((0, 0, -1), (1, 1, 0), 2, 1), 2, 0, True, zone_surfaces, 0x10)
    lv["zones"] = [(0, 0, 0, 1, 0)]
    lv["zone_surfaces"] = zone_surfaces
    lv["solid_leaves"] = [(0, 1)]
    lv["solid_leaf_surfaces"] = [0]
    box_hull(b, (0, 0, -1), (1, 1, 0))
    lv["hulls"][0]["surface_count"] = 1
    lv["hull_surfaces"] = [0]
    lv["materials"] = ["floor"]
    lv["texgens"] = [((1, 0, 0, 0), (0, 1, 0, 0))]
    lv["normal_lmaps"] = lv["alarm_lmaps"] = [0]
    one = png(1, 1, lambda x, y: (200, 200, 200, 255))
    lv["lightmaps"] = [(one, one, 0)]
    lv["box"] = ((0, 0, -1), (1, 1, 0))
    bin_hulls(lv)
    return lv
