#!/usr/bin/python3
"""Draws the made-up pictures of copies_truth.sh: pages of a document and near-flat pictures.

    copy_sets.py documents OUT_DIR
    copy_sets.py flat OUT_DIR

documents: 3 templates (an invoice, a delivery note, a payment reminder) of 1240 x 1754 pixels (A4 at
150 dpi), 12 pages each. Page 1 of a template is its base; each other page differs from it by one
thing only: a name, a sum, a date, or a single word or number. Most are saved as JPEG at quality 90,
every fourth as PNG.

flat: 30 near-flat pictures, each different from every other: flat fills of different colours,
gradients, a blue sky with one small cloud, black with a small yellow corner, a white page with one
small mark, at 64 x 48, 320 x 240, 800 x 600, 1024 x 768 and 1920 x 1080. No two show the same thing at
two sizes, so that none is a resized copy of another.

Each file written is printed, relative to OUT_DIR, one a line, in the order made. The same arguments
give the same files: nothing is random."""

import os
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageOps

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
PAGE = (1240, 1754)
INK = (20, 20, 20)
RULE = (150, 150, 150)
SHADE = (228, 232, 236)


def font(size, bold=False, serif=False):
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    return ImageFont.truetype(os.path.join(FONT_DIR, name), size)


def right(draw, x, y, text, face, fill=INK):
    """Text whose right end is at x, as a column of sums is set."""
    draw.text((x - draw.textlength(text, font=face), y), text, font=face, fill=fill)


def table(draw, top, columns, rows, face, bold_face):
    """A ruled table: columns are (title, left, right, aligned right); the head row is shaded."""
    left, width = columns[0][1] - 10, columns[-1][2] + 10 - (columns[0][1] - 10)
    row_height = 44
    draw.rectangle((left, top, left + width, top + row_height), fill=SHADE)
    for title, x0, x1, flush_right in columns:
        if flush_right:
            right(draw, x1, top + 11, title, bold_face)
        else:
            draw.text((x0, top + 11), title, font=bold_face, fill=INK)
    y = top + row_height
    for row in rows:
        for (_, x0, x1, flush_right), cell in zip(columns, row):
            if flush_right:
                right(draw, x1, y + 11, cell, face)
            else:
                draw.text((x0, y + 11), cell, font=face, fill=INK)
        y += row_height
        draw.line((left, y, left + width, y), fill=RULE, width=1)
    draw.rectangle((left, top, left + width, y), outline=INK, width=2)
    return y


def invoice(f):
    page = Image.new("RGB", PAGE, "white")
    draw = ImageDraw.Draw(page)
    body, bold = font(24), font(24, bold=True)
    draw.text((100, 100), "Northwind Supplies Ltd.", font=font(44, bold=True), fill=(30, 60, 110))
    for n, line in enumerate(("14 Harbour Road, Leith", "Edinburgh EH6 7QB", "VAT no. GB 294 1187 36")):
        draw.text((100, 170 + 34 * n), line, font=body, fill=INK)
    right(draw, 1140, 100, "INVOICE", font(60, bold=True), fill=(30, 60, 110))
    draw.line((100, 300, 1140, 300), fill=(30, 60, 110), width=4)
    draw.text((100, 340), "Bill to", font=bold, fill=INK)
    for n, line in enumerate((f["name"], "22 Calton Hill", "Edinburgh EH7 5AA")):
        draw.text((100, 380 + 34 * n), line, font=body, fill=INK)
    for n, (label, value) in enumerate((("Invoice no.", f["number"]), ("Date", f["date"]),
                                        ("Due", "30 days"))):
        draw.text((760, 340 + 40 * n), label, font=bold, fill=INK)
        right(draw, 1140, 340 + 40 * n, value, body)
    columns = (("Description", 110, 600, False), ("Qty", 640, 720, True),
               ("Unit price", 760, 930, True), ("Amount", 960, 1130, True))
    rows = [(f["item1"], f["qty1"], "12.40", "248.00"), ("Copier paper A4, box of 5", "6", "21.90", "131.40"),
            ("Toner cartridge, black", "2", "64.00", "128.00"), ("Desk organiser", "3", "9.75", "29.25"),
            ("Delivery", "1", "15.00", "15.00")]
    bottom = table(draw, 560, columns, rows, body, bold)
    for n, (label, value) in enumerate((("Subtotal", "551.65"), ("VAT 20 %", "110.33"))):
        draw.text((760, bottom + 30 + 40 * n), label, font=body, fill=INK)
        right(draw, 1130, bottom + 30 + 40 * n, value, body)
    draw.line((760, bottom + 112, 1130, bottom + 112), fill=INK, width=2)
    draw.text((760, bottom + 126), "Total GBP", font=font(28, bold=True), fill=INK)
    right(draw, 1130, bottom + 126, f["total"], font(28, bold=True))
    for n, line in enumerate(("Payment by bank transfer to Northwind Supplies Ltd.",
                              "Sort code 80-22-60, account 10447291. Please quote the invoice number.",
                              "Thank you for your order.")):
        draw.text((100, 1520 + 34 * n), line, font=font(20), fill=(70, 70, 70))
    return page


def delivery_note(f):
    page = Image.new("RGB", PAGE, "white")
    draw = ImageDraw.Draw(page)
    body, bold = font(23, serif=True), font(23, bold=True, serif=True)
    draw.rectangle((0, 0, PAGE[0], 180), fill=(40, 90, 60))
    draw.text((90, 55), "GREENLEAF GARDEN CENTRE", font=font(46, bold=True, serif=True), fill="white")
    draw.text((90, 120), "Mill Lane 3 - 4021 Bakersfield - 0161 555 0192", font=font(22, serif=True),
              fill=(220, 235, 225))
    draw.text((90, 240), "Delivery note", font=font(50, serif=True), fill=INK)
    draw.text((90, 330), f"No. {f['number']}", font=bold, fill=INK)
    draw.text((90, 368), f"Delivered on {f['date']}", font=body, fill=INK)
    draw.rectangle((700, 240, 1150, 420), outline=INK, width=2)
    draw.text((720, 255), "Deliver to", font=bold, fill=INK)
    for n, line in enumerate((f["name"], "The Old Rectory", "Church Street 8", "4023 Bakersfield")):
        draw.text((720, 292 + 30 * n), line, font=body, fill=INK)
    columns = (("Item", 100, 200, False), ("Description", 230, 820, False), ("Quantity", 850, 1000, True),
               ("Unit", 1030, 1140, False))
    rows = [("10421", f["item1"], f["qty1"], "pcs"), ("10388", "Potting compost, 40 l", "8", "bags"),
            ("20117", "Terracotta pot, 30 cm", "6", "pcs"), ("20120", "Terracotta pot, 45 cm", "2", "pcs"),
            ("31002", "Rose 'Gertrude Jekyll', bare root", "5", "pcs"),
            ("31077", "Lavender 'Hidcote', 2 l pot", "12", "pcs"), ("40550", "Bark mulch, 70 l", "4", "bags")]
    bottom = table(draw, 500, columns, rows, body, bold)
    draw.text((100, bottom + 40), f"Packages: {f['total']}", font=bold, fill=INK)
    draw.text((100, bottom + 80), "Please check the goods on delivery; damage must be reported within "
              "48 hours.", font=font(20, serif=True), fill=(70, 70, 70))
    for n, label in enumerate(("Driver", "Received by")):
        x = 100 + 560 * n
        draw.line((x, 1500, x + 440, 1500), fill=INK, width=2)
        draw.text((x, 1512), label, font=body, fill=INK)
    return page


def reminder(f):
    page = Image.new("RGB", PAGE, "white")
    draw = ImageDraw.Draw(page)
    body = font(26, serif=True)
    draw.ellipse((100, 90, 200, 190), fill=(150, 30, 40))
    draw.text((124, 110), "M", font=font(56, bold=True, serif=True), fill="white")
    draw.text((230, 100), "Mercer & Hale", font=font(40, bold=True, serif=True), fill=(150, 30, 40))
    draw.text((230, 152), "Chartered Accountants", font=font(24, serif=True), fill=(90, 90, 90))
    right(draw, 1140, 110, "5 Queen Square", font(22, serif=True))
    right(draw, 1140, 140, "Bath BA1 2HE", font(22, serif=True))
    right(draw, 1140, 170, "01225 555 0140", font(22, serif=True))
    draw.line((100, 230, 1140, 230), fill=(150, 30, 40), width=2)
    for n, line in enumerate((f["name"], "7 Pulteney Gardens", "Bath BA2 4HG")):
        draw.text((100, 300 + 36 * n), line, font=body, fill=INK)
    right(draw, 1140, 300, f["date"], body)
    draw.text((100, 480), f"Payment reminder - account {f['number']}", font=font(30, bold=True, serif=True),
              fill=INK)
    paragraphs = (
        f"Dear {f['name']},",
        f"Our records show that our invoice for the preparation of your {f['item1']} accounts, sent "
        "to you six weeks ago, has not yet been paid. The amount outstanding is shown below.",
        "If you have already made the payment, please accept our thanks and disregard this letter. "
        "Otherwise we would be grateful if you could settle the account within fourteen days.",
        "Should you wish to discuss the invoice or arrange payment in instalments, please call our "
        "office; we will be glad to help.",
    )
    y = 560
    for paragraph in paragraphs:
        line = ""
        for word in paragraph.split():
            trial = f"{line} {word}".strip()
            if draw.textlength(trial, font=body) > 1040:
                draw.text((100, y), line, font=body, fill=INK)
                y, line = y + 40, word
            else:
                line = trial
        draw.text((100, y), line, font=body, fill=INK)
        y += 70
    draw.rectangle((100, y + 10, 1140, y + 90), fill=SHADE, outline=INK, width=2)
    draw.text((130, y + 33), "Amount outstanding", font=font(28, bold=True, serif=True), fill=INK)
    right(draw, 1110, y + 33, f"GBP {f['total']}", font(28, bold=True, serif=True))
    draw.text((100, y + 160), "Yours sincerely,", font=body, fill=INK)
    draw.text((100, y + 300), "Eleanor Hale", font=body, fill=INK)
    draw.text((100, y + 340), f"Our reference EH/{f['qty1']}", font=font(22, serif=True), fill=(90, 90, 90))
    return page


# Each template's base fields, and the one change each further page makes to them.
TEMPLATES = (
    ("invoice", invoice,
     {"name": "Margaret Holloway", "number": "2023-0147", "date": "14 March 2023", "item1": "Ring binder A4",
      "qty1": "20", "total": "661.98"},
     (("name", "Margaret Galloway"), ("name", "Daniel Okafor"), ("name", "Holloway & Sons"),
      ("number", "2023-0148"), ("number", "2023-0247"), ("date", "15 March 2023"), ("total", "661.89"),
      ("total", "1,661.98"), ("qty1", "30"), ("item1", "Ring binder A5"), ("item1", "Lever arch file"))),
    ("delivery", delivery_note,
     {"name": "Mr and Mrs Patel", "number": "DN 58213", "date": "2 May 2023", "item1": "Garden hose, 25 m",
      "qty1": "1", "total": "7"},
     (("name", "Mr and Mrs Pater"), ("name", "Ms Jane Whitfield"), ("number", "DN 58214"),
      ("number", "DN 85213"), ("date", "3 May 2023"), ("date", "2 June 2023"), ("total", "8"),
      ("total", "17"), ("qty1", "2"), ("item1", "Garden hose, 50 m"), ("item1", "Watering can, 10 l"))),
    ("reminder", reminder,
     {"name": "Mr Thomas Reed", "number": "MH-4471", "date": "9 October 2023", "item1": "2022",
      "qty1": "17", "total": "1,240.00"},
     (("name", "Mr Thomas Reid"), ("name", "Dr Alice Brennan"), ("number", "MH-4472"), ("number", "MH-7441"),
      ("date", "10 October 2023"), ("total", "1,240.50"), ("total", "2,240.00"), ("total", "124.00"),
      ("item1", "2021"), ("item1", "company"), ("qty1", "71"))),
)


def documents(out_dir):
    for name, render, base, changes in TEMPLATES:
        folder = os.path.join(out_dir, name)
        os.makedirs(folder, exist_ok=True)
        for n, change in enumerate(((None, None),) + changes):
            fields = dict(base)
            if change[0]:
                fields[change[0]] = change[1]
            page = render(fields)
            path = os.path.join(name, f"page-{n + 1:02d}." + ("png" if n % 4 == 3 else "jpg"))
            save(page, out_dir, path)


def save(picture, out_dir, path):
    full = os.path.join(out_dir, path)
    if path.endswith(".png"):
        picture.save(full, optimize=False)
    else:
        picture.save(full, quality=90)
    print(path)


def fill(colour):
    return lambda size: Image.new("RGB", size, colour)


def gradient(start, end, direction):
    """From start to end colour: across ("horizontal"), down ("vertical"), corner to corner
    ("diagonal") or from the centre out ("radial")."""
    def draw(size):
        if direction == "radial":
            ramp = Image.radial_gradient("L")
        else:
            ramp = Image.linear_gradient("L")
            if direction == "horizontal":
                ramp = ramp.rotate(90, expand=True)
            elif direction == "diagonal":
                ramp = ramp.resize((512, 512)).rotate(45, resample=Image.Resampling.BILINEAR)
                ramp = ramp.crop((128, 128, 384, 384))
        return ImageOps.colorize(ramp.resize(size, Image.Resampling.BILINEAR), black=start, white=end)
    return draw


def sky(cloud_x, cloud_y):
    """A clear blue sky, deeper at the top, with one small cloud centred at (cloud_x, cloud_y), as
    shares of the picture's width and height."""
    def draw(size):
        picture = gradient((70, 130, 215), (165, 205, 245), "vertical")(size)
        cloud = Image.new("L", size, 0)
        pen = ImageDraw.Draw(cloud)
        w, h = size
        unit = max(2, w // 40)
        cx, cy = int(cloud_x * w), int(cloud_y * h)
        for dx, dy, r in ((-2, 0, 1.3), (0, -1, 1.8), (2, 0, 1.4), (1, 0.6, 1.2), (-1, 0.6, 1.1)):
            x, y, radius = cx + dx * unit, cy + dy * unit, r * unit
            pen.ellipse((x - radius, y - radius, x + radius, y + radius), fill=235)
        cloud = cloud.filter(ImageFilter.GaussianBlur(max(1, unit // 2)))
        return Image.composite(Image.new("RGB", size, (250, 250, 252)), picture, cloud)
    return draw


def with_corner(ground, mark, corner, share):
    """A ground colour with a small square of another colour in one corner, its side a share of the
    picture's height."""
    def draw(size):
        picture = Image.new("RGB", size, ground)
        side = max(2, int(size[1] * share))
        x = 0 if "left" in corner else size[0] - side
        y = 0 if "top" in corner else size[1] - side
        ImageDraw.Draw(picture).rectangle((x, y, x + side - 1, y + side - 1), fill=mark)
        return picture
    return draw


def with_mark(x, y, shape):
    """A white page with one small dark mark (a dot, a dash or a cross) at (x, y), as shares of its
    width and height."""
    def draw(size):
        picture = Image.new("RGB", size, "white")
        pen = ImageDraw.Draw(picture)
        r = max(1, size[0] // 160)
        cx, cy = int(x * size[0]), int(y * size[1])
        if shape == "dot":
            pen.ellipse((cx - r, cy - r, cx + r, cy + r), fill=(30, 30, 30))
        elif shape == "dash":
            pen.line((cx - 4 * r, cy, cx + 4 * r, cy), fill=(30, 30, 30), width=max(1, r))
        else:
            pen.line((cx - 3 * r, cy - 3 * r, cx + 3 * r, cy + 3 * r), fill=(200, 30, 30), width=max(1, r))
            pen.line((cx - 3 * r, cy + 3 * r, cx + 3 * r, cy - 3 * r), fill=(200, 30, 30), width=max(1, r))
        return picture
    return draw


# Name, size, drawing, saved as PNG (else JPEG at quality 90).
FLAT = (
    ("teal", (800, 600), fill((0, 128, 128)), False),
    ("navy", (800, 600), fill((0, 0, 128)), False),
    ("grey", (800, 600), fill((128, 128, 128)), True),
    ("white", (800, 600), fill((255, 255, 255)), False),
    ("black", (800, 600), fill((0, 0, 0)), False),
    ("black-to-white", (800, 600), gradient((0, 0, 0), (255, 255, 255), "horizontal"), False),
    ("white-to-black-down", (800, 600), gradient((255, 255, 255), (0, 0, 0), "vertical"), True),
    ("grey-110-to-150", (800, 600), gradient((110, 110, 110), (150, 150, 150), "horizontal"), False),
    ("grey-150-to-110", (800, 600), gradient((150, 150, 150), (110, 110, 110), "horizontal"), False),
    ("black-yellow-top-left", (800, 600), with_corner((0, 0, 0), (250, 210, 0), "top-left", 0.06), False),
    ("black-yellow-bottom-right", (800, 600), with_corner((0, 0, 0), (250, 210, 0), "bottom-right", 0.06),
     True),
    ("page-dot", (800, 600), with_mark(0.25, 0.25, "dot"), False),
    ("page-dash", (800, 600), with_mark(0.75, 0.75, "dash"), True),
    ("sky-cloud-left", (800, 600), sky(0.25, 0.3), False),
    ("silver", (64, 48), fill((192, 192, 192)), False),
    ("maroon", (64, 48), fill((128, 0, 0)), False),
    ("olive", (64, 48), fill((128, 128, 0)), True),
    ("dark-grey", (64, 48), fill((64, 64, 64)), False),
    ("purple", (64, 48), fill((128, 0, 128)), False),
    ("navy-to-teal-down", (64, 48), gradient((0, 0, 128), (0, 128, 128), "vertical"), True),
    ("black-yellow-top-right", (64, 48), with_corner((0, 0, 0), (250, 210, 0), "top-right", 0.1), False),
    ("page-cross", (64, 48), with_mark(0.5, 0.5, "cross"), False),
    ("sky-cloud-centre", (64, 48), sky(0.5, 0.5), False),
    ("sky-cloud-right", (1024, 768), sky(0.75, 0.25), False),
    ("sky-cloud-low", (1024, 768), sky(0.4, 0.7), True),
    ("blue-to-red", (1024, 768), gradient((20, 40, 200), (200, 30, 30), "horizontal"), False),
    ("radial-white-grey", (1024, 768), gradient((255, 255, 255), (120, 120, 120), "radial"), False),
    ("near-black", (320, 240), fill((16, 16, 16)), False),
    ("light-teal", (320, 240), fill((64, 160, 160)), True),
    ("orange-to-purple", (1920, 1080), gradient((240, 140, 20), (90, 20, 120), "diagonal"), False),
)


def flat(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    for n, (name, size, draw, png) in enumerate(FLAT):
        path = f"{n + 1:02d}-{name}-{size[0]}x{size[1]}." + ("png" if png else "jpg")
        save(draw(size), out_dir, path)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("documents", "flat"):
        sys.exit(__doc__)
    (documents if sys.argv[1] == "documents" else flat)(sys.argv[2])


if __name__ == "__main__":
    main()
