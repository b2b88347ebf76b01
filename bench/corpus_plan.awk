# Plans the benchmark corpus: reads "index width height" of each source picture and prints one shell
# command per picture to make, prefixed by its phase ("original" or "copy"; copies need their original).
# Variables: count, copies, seed.
#
# Each original is a cut of a random source at a random zoom, position and mirroring, resampled to a
# random size of 1 to 12 megapixels in a common camera shape, in one libvips affine step (bilinear:
# a quarter cheaper than bicubic, and no cut shrinks by more than about half).

# Park-Miller "minimal standard" generator: exact in awk's doubles, so mawk and gawk agree.
function rnd() {
    state = (state * 48271) % 2147483647
    return state / 2147483647
}

function pick_aspect(   r, a) {
    r = rnd()
    a = r < 0.55 ? 4 / 3 : (r < 0.8 ? 3 / 2 : 16 / 9)
    return rnd() < 0.25 ? 1 / a : a
}

# Sets cut_w, cut_h, cut_scale for a source of w x h, a target of tw x th and a zoom.
function fit_cut(w, h, tw, th, zoom,   widest) {
    widest = w - 8 < (h - 8) * tw / th ? w - 8 : (h - 8) * tw / th
    cut_w = zoom * widest
    cut_h = cut_w * th / tw
    cut_scale = tw / cut_w
}

function plan_original(i,   megapixels, aspect, tw, th, s, sw, sh, zoom, file, left, top, flips, fx, fy, x0, y0,
                       quality, folder, name) {
    megapixels = 1 + 11 * rnd()
    aspect = pick_aspect()
    tw = int(sqrt(megapixels * 1e6 * aspect) + 0.5)
    th = int(tw / aspect + 0.5)
    s = int(rnd() * sources)
    zoom = 0.45 + 0.55 * rnd()

    file = "sources/" s ".v"
    fit_cut(width[s], height[s], tw, th, zoom)
    sw = width[s]
    sh = height[s]
    if (cut_scale < 0.6) {
        # Shrinking a lot in one interpolating step would alias; the half-size source was filtered properly.
        file = "sources/" s "-half.v"
        sw = int(width[s] / 2 + 0.5)
        sh = int(height[s] / 2 + 0.5)
        fit_cut(sw, sh, tw, th, zoom)
    }
    left = 4 + rnd() * (sw - 8 - cut_w)
    top = 4 + rnd() * (sh - 8 - cut_h)
    flips = int(rnd() * 4)
    fx = flips % 2 ? -1 : 1
    fy = flips >= 2 ? -1 : 1
    x0 = fx > 0 ? cut_scale * left : -cut_scale * (left + cut_w)
    y0 = fy > 0 ? cut_scale * top : -cut_scale * (top + cut_h)
    quality = 75 + int(rnd() * 21)

    folder = sprintf("images/jpeg/DCIM/%03d", 100 + int(i / 100))
    name = sprintf("IMG_%04d", i + 1)
    original[i] = folder "/" name ".jpg"
    stem[i] = name
    pixels[i] = tw * th
    printf "original mkdir -p %s && vips affine --oarea=\"%d %d %d %d\" --interpolate bilinear -- %s " \
           "'%s[Q=%d,strip,subsample-mode=on]' \"%.6f 0 0 %.6f\"\n",
           folder, int(x0), int(y0), tw, th, file, original[i], quality, fx * cut_scale, fy * cut_scale
}

# Re-encoded, resized, PNG, WebP in turn. PNG and WebP copies are made of pictures up to 5 MP only:
# their encoders are slow, and the corpus must build in minutes.
function plan_copy(k,   kind, i, tries, base) {
    kind = k % 4
    i = int(rnd() * count)
    for (tries = 0; kind >= 2 && pixels[i] > 5e6 && tries < 100; ++tries) {
        i = int(rnd() * count)
    }
    base = stem[i] "-c" k
    if (kind == 0) {
        printf "copy vips copy %s 'images/jpeg/copies/%s.jpg[Q=%d,strip,subsample-mode=on]'\n",
               original[i], base, 55 + int(rnd() * 20)
    } else if (kind == 1) {
        printf "copy vips resize %s 'images/jpeg/copies/%s.jpg[Q=85,strip,subsample-mode=on]' %.3f\n",
               original[i], base, 0.5 + 0.35 * rnd()
    } else if (kind == 2) {
        printf "copy vips copy %s 'images/other/%s.png[compression=3]'\n", original[i], base
    } else {
        printf "copy vips copy %s 'images/other/%s.webp[Q=80]'\n", original[i], base
    }
}

{
    width[$1] = $2
    height[$1] = $3
    sources = NR
}

END {
    state = (seed * 7919 + 12345) % 2147483647
    for (i = 0; i < count; ++i) {
        plan_original(i)
    }
    for (k = 0; k < copies; ++k) {
        plan_copy(k)
    }
}
