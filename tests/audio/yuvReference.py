"""The video frame conversion computed independently, from the integer
tables (each division by 256 an arithmetic shift, i.e. floor):

  Y[i] = (298 i - 4768) >> 8        VtoRed[i]   = (409 i - 52224) >> 8
  VtoGreen[i] = (208 i - 26496) >> 8  UtoGreen[i] = (100 i - 12672) >> 8
  UtoBlue[i] = (516 i - 65920) >> 8   clamp(n) = 0 below 1, 255 above 255

red = clamp(Y[y] + VtoRed[v]), green = clamp(Y[y] - (VtoGreen[v] + UtoGreen[u])),
blue = clamp(Y[y] + UtoBlue[u]); bitmap pixel (c, r) shows frame pixel
(x0 + c, y0 + r), its chroma at ((x0 + c) // 2, (y0 + r) // 2); pixels
whose samples lie outside a plane keep the fill byte.

Usage: yuvReference.py PLANES OUT. PLANES: eleven 32-bit little-endian
numbers (luma width, height, stride; chroma width, height, stride; x0, y0;
bitmap width, height; fill byte), then the luma, U and V planes (stride x
rows bytes each). OUT gets the bitmap's bytes, three per pixel (R, G, B)."""
import struct
import sys


def clamp(n):
    return 0 if n < 1 else 255 if n > 255 else n


def main(planes_path, out_path):
    data = open(planes_path, "rb").read()
    yw, yh, ys, cw, ch, cs, x0, y0, bw, bh, fill = struct.unpack_from("<11i", data)
    at = 44
    y = data[at:at + ys * yh]
    at += ys * yh
    u = data[at:at + cs * ch]
    v = data[at + cs * ch:at + 2 * cs * ch]
    out = bytearray([fill]) * (bw * bh * 3)
    for r in range(min(yh, bh)):
        for c in range(min(yw, bw)):
            fx, fy = x0 + c, y0 + r
            if fx >= yw or fy >= yh or fx // 2 >= cw or fy // 2 >= ch:
                continue
            luma = (298 * y[fy * ys + fx] - 4768) >> 8
            uu, vv = u[(fy // 2) * cs + fx // 2], v[(fy // 2) * cs + fx // 2]
            red = clamp(luma + ((409 * vv - 52224) >> 8))
            green = clamp(luma - (((208 * vv - 26496) >> 8) + ((100 * uu - 12672) >> 8)))
            blue = clamp(luma + ((516 * uu - 65920) >> 8))
            out[(r * bw + c) * 3:(r * bw + c) * 3 + 3] = bytes([red, green, blue])
    open(out_path, "wb").write(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
