// How exported sliders lay out in a real browser at phone, tablet and desktop widths, with long
// captions in several scripts, many slides, light and dark pictures and every effect: resting
// slides stand still and fill their frame, captions stay inside the slider and clear of the
// controls, nothing widens the page, many bullets keep to one row, controls and captions keep
// their contrast, right-to-left text runs right to left, and pictures are framed for the space
// they fill. Geometry is read from element rectangles and computed styles, contrast from
// screenshots. The CI set samples skins and widths; LUMARAIL_FULL_MATRIX=1 runs them all.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
    contrast, exportSlider, launchBrowser, makePicture, openPage, outputDir, readPng, seek,
} from './support.mjs';

const FULL = !!process.env.LUMARAIL_FULL_MATRIX;
const ALL_SKINS = ['absent', 'agile', 'basic', 'blast', 'bootstrap', 'boundary', 'convex', 'cursive',
    'demure', 'dodgy', 'flux', 'geometric', 'impress', 'material', 'rhomb', 'sheer', 'slim', 'speed',
    'utter', 'zippy'];
const EFFECTS = ['jump', 'kenburns', 'slide', 'slide-vertical', 'fade', 'fade-in', 'zoom-out', 'rotate',
    'flip', 'pulse', 'cube-vertical', 'cube-horizontal'];
// Every skin runs in CI; the widths are sampled there, since the faults sit around the phone and
// tablet breakpoints.
const WIDTHS = FULL ? [320, 360, 375, 414, 480, 481, 540, 600, 640, 700, 768, 800, 1024, 1280, 1440, 1920]
    : [320, 375, 540, 768, 1440];
const DELAY = 600, DURATION = 200, TURN = DELAY + DURATION;

const TEXTS = [
    { title: 'Morning light over the harbour and the old lighthouse on the northern pier',
        descr: 'Fishing boats return before sunrise while the fog lifts over the water and the first ferries leave for the islands; gulls follow them out past the breakwater.' },
    { title: 'Άνοιξη στην Αθήνα: η Ακρόπολη και ο λόφος του Φιλοπάππου',
        descr: 'Η θέα από τον λόφο τη στιγμή που δύει ο ήλιος, με τα φώτα της πόλης να ανάβουν ένα ένα πάνω από τις στέγες.' },
    { title: 'غروب الشمس فوق الصحراء والكثبان الرملية الذهبية',
        descr: 'تتغير ألوان الرمال مع كل دقيقة، من الذهبي إلى البرتقالي ثم البنفسجي، قبل أن يحل الليل وتظهر النجوم فوق الخيام.' },
    { title: '长城在秋天的清晨 🍂🏯',
        descr: '从慕田峪出发，沿着城墙向东走，一路可以看到层层叠叠的山峦和红叶，远处的烽火台在薄雾中若隐若现。🚶‍♀️📷' },
];

let context, plain, white, black, portrait, panorama;

before(async () => {
    fs.mkdirSync(outputDir, { recursive: true });
    context = await launchBrowser();
    plain = [];
    for (const [i, colour] of ['#d62828', '#1d4ed8', '#15803d', '#ca8a04'].entries())
        plain.push(await makePicture(context, `layout ${i + 1}`, { width: 480, height: 270, background: colour }));
    white = await makePicture(context, 'white', { width: 480, height: 270, background: '#ffffff' });
    black = await makePicture(context, 'black', { width: 480, height: 270, background: '#000000' });
    // A portrait with a red band at the top, blue in the middle and green at the bottom; a
    // panorama with the same bands from left to right.
    portrait = await makePicture(context, 'portrait', { width: 300, height: 900,
        background: 'linear-gradient(#ff0000 0 20%, #0000ff 20% 80%, #00ff00 80%)' });
    panorama = await makePicture(context, 'panorama', { width: 1800, height: 300,
        background: 'linear-gradient(to right, #ff0000 0 15%, #0000ff 15% 85%, #00ff00 85%)' });
});
after(async () => {
    await context?.close();
});

// Distinct files (the program takes each file once), cycling through the four colours.
async function manyPictures(count) {
    const dir = fs.mkdtempSync(path.join(path.dirname(plain[0]), 'many-'));
    return Array.from({ length: count }, (_, i) => {
        const file = path.join(dir, `slide ${i + 1}.png`);
        fs.copyFileSync(plain[i % 4], file);
        return file;
    });
}

function slidesFor(count, texts = TEXTS) {
    return Array.from({ length: count }, (_, i) => texts[i % texts.length]);
}

// Shows slide i at once: the radios hold the state, and reduced motion makes the change instant.
async function select(page, i) {
    await page.evaluate(i => { document.getElementById(`lr_slide1_${i}`).checked = true; }, i);
    // A lazy picture starts loading once its slide shows: wait for it (a few seconds at most).
    await page.evaluate(i => {
        const img = document.querySelector(`.lumrow1 > ul > .num${i} img`);
        if (!img || img.complete)
            return null;
        return Promise.race([new Promise(r => { img.addEventListener('load', r); img.addEventListener('error', r); }),
            new Promise(r => setTimeout(r, 5000))]);
    }, i);
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
}

async function hover(page) {
    const box = await page.locator('.lumrow1 > ul').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Rectangles of what the slider shows: the frame, the caption on show, the visible controls and
// bullets, the bullet thumbnails (shown or not) and the page's scroll width.
function measure(page) {
    return page.evaluate(() => {
        const R = '.lumrow1';
        const box = e => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
        const shown = e => {
            for (let n = e; n && n.nodeType === 1; n = n.parentElement) {
                const cs = getComputedStyle(n);
                if (cs.display === 'none' || Number(cs.opacity) < 0.05)
                    return false;
            }
            const cs = getComputedStyle(e);
            const r = e.getBoundingClientRect();
            return cs.visibility === 'visible' && r.width > 0 && r.height > 0;
        };
        // The part of a control a user sees: its icon when it has one of its own size.
        const icon = label => {
            const span = label.querySelector(':scope > span:first-child');
            if (span && shown(span)) {
                const r = span.getBoundingClientRect();
                if (r.width >= 4 && r.height >= 4)
                    return box(span);
            }
            return box(label);
        };
        const root = document.querySelector(R);
        const caption = [...root.querySelectorAll('.lr_description label')].find(shown);
        return {
            viewport: window.innerWidth,
            scrollWidth: document.documentElement.scrollWidth,
            frame: box(root.querySelector(':scope > ul')),
            container: box(root),
            caption: caption ? box(caption) : null,
            // The words as far as they show: the caption box clips (and scrolls) the rest.
            captionText: caption ? [...caption.querySelectorAll('.lr_wrapper')].filter(shown).map(box).map(t => {
                const c = caption.getBoundingClientRect();
                const r = { left: Math.max(t.left, c.left), top: Math.max(t.top, c.top), right: Math.min(t.right, c.right), bottom: Math.min(t.bottom, c.bottom) };
                return { ...r, width: r.right - r.left, height: r.bottom - r.top };
            }).filter(t => t.width > 0 && t.height > 0) : [],
            controls: [...root.querySelectorAll('.lr_arrowprev label, .lr_arrownext label, .lr_play_pause label')]
                .filter(shown).map(l => ({ name: l.closest('div').className + ' ' + l.className, ...icon(l) })),
            bullets: [...root.querySelectorAll('.lr_bullets label')].filter(shown).map(box),
            indicator: [...root.querySelectorAll('.lr_counter span')].filter(shown).map(e => ({ text: e.textContent, ...box(e) })),
            thumbs: [...root.querySelectorAll('.lr_bullets .lr_thumb')].map(box),
        };
    });
}

const overlap = (a, b) => Math.min(a.right, b.right) - Math.max(a.left, b.left) > 1
    && Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top) > 1;
const inside = (a, b, slack = 1) => a.left >= b.left - slack && a.right <= b.right + slack
    && a.top >= b.top - slack && a.bottom <= b.bottom + slack;
const rect = r => `${Math.round(r.left)},${Math.round(r.top)} ${Math.round(r.width)}x${Math.round(r.height)}`;

// Everything that is wrong with one layout, as readable lines.
function layoutFaults(m, where) {
    const faults = [];
    if (m.scrollWidth > m.viewport)
        faults.push(`${where}: the page scrolls sideways (${m.scrollWidth} > ${m.viewport})`);
    if (m.caption) {
        // On the picture, or (the phone strip) wholly below it, and never wider than the slider.
        const below = m.caption.top >= m.frame.bottom - 1 && m.caption.left >= m.container.left - 1
            && m.caption.right <= m.container.right + 1;
        if (!below && !inside(m.caption, m.frame))
            faults.push(`${where}: caption ${rect(m.caption)} leaves the slider ${rect(m.frame)}`);
        // The words must stay clear of the controls (a caption's backing may run under them).
        for (const t of m.captionText) {
            for (const c of m.controls) {
                if (overlap(t, c))
                    faults.push(`${where}: caption text ${rect(t)} under ${c.name} ${rect(c)}`);
            }
            const b = m.bullets.concat(m.indicator).find(b => overlap(t, b));
            if (b)
                faults.push(`${where}: caption text ${rect(t)} under the bullets ${rect(b)}`);
        }
    }
    if (m.bullets.length) {
        const tops = m.bullets.map(b => Math.round(b.top));
        if (Math.max(...tops) - Math.min(...tops) > 2)
            faults.push(`${where}: the bullets wrap (${Math.min(...tops)}..${Math.max(...tops)})`);
        const left = Math.min(...m.bullets.map(b => b.left)), right = Math.max(...m.bullets.map(b => b.right));
        if (left < m.container.left - 1 || right > m.container.right + 1)
            faults.push(`${where}: the bullets run from ${Math.round(left)} to ${Math.round(right)}, outside the slider`);
    }
    for (const t of m.thumbs) {
        if (t.bottom > m.container.bottom + 1 || t.top < m.container.top - 1) {
            faults.push(`${where}: a bullet thumbnail hangs outside the slider (${rect(t)} against ${rect(m.container)})`);
            break;
        }
    }
    return faults;
}

describe('resting slides stand still and fill their frame', { concurrency: 2 }, () => {
    for (const effect of EFFECTS) {
        test(effect, async () => {
            const file = await exportSlider({
                pictures: plain.slice(0, 3), skin: 'basic', effect,
                set: { SlideshowDelay: DELAY / 100, SlideshowDuration: DURATION / 100, TemplateFont: 'Arial' },
            });
            const page = await openPage(context, file);
            const faults = [];
            // Slide 1 arrives at TURN - DURATION and rests until 2 * TURN - DURATION.
            for (const part of [0.02, 0.3, 0.6, 0.98]) {
                const time = Math.round(TURN + DELAY * part);
                await seek(page, time);
                const state = await page.evaluate(() => {
                    const li = document.querySelector('.lumrow1 > ul > .num1');
                    // The slides fill the list's padding box.
                    const list = document.querySelector('.lumrow1 > ul'), outer = list.getBoundingClientRect();
                    const ul = { left: outer.left + list.clientLeft, top: outer.top + list.clientTop };
                    ul.right = ul.left + list.clientWidth;
                    ul.bottom = ul.top + list.clientHeight;
                    const r = li.getBoundingClientRect();
                    const m = new DOMMatrixReadOnly(getComputedStyle(li).transform === 'none' ? undefined : getComputedStyle(li).transform);
                    return { identity: m.isIdentity, scale: Math.hypot(m.a, m.b), skew: m.b, covers: r.left <= ul.left + 0.5 && r.top <= ul.top + 0.5 && r.right >= ul.right - 0.5 && r.bottom >= ul.bottom - 0.5, opacity: Number(getComputedStyle(li).opacity), transform: getComputedStyle(li).transform };
                });
                const moving = effect === 'kenburns' ? state.scale < 1 - 1e-6 || Math.abs(state.skew) > 1e-6 : !state.identity;
                if (moving || !state.covers || state.opacity < 0.99)
                    faults.push(`${time} ms: transform ${state.transform}, opacity ${state.opacity}, covers the frame: ${state.covers}`);
            }
            assert.deepEqual(faults, [], `slide 1 during its stay with ${effect}`);
            await page.close();
        });
    }
});

describe('captions, controls and bullets at every width', { concurrency: 2 }, () => {
    for (const skin of ALL_SKINS) {
        test(`${skin} with 31 slides and long captions`, async () => {
            // 31 slides in four scripts; captions at the default corner, controls as shipped.
            const pictures = await manyPictures(31);
            const file = await exportSlider({
                pictures, skin, effect: 'fade', size: '960x540',
                set: { TemplateFont: 'Arial', AutoPlay: 'false' }, slides: slidesFor(31),
            });
            const page = await openPage(context, file, { reducedMotion: 'reduce' });
            const faults = [];
            for (const width of WIDTHS) {
                await page.setViewportSize({ width, height: 900 });
                for (const i of [0, 1, 2, 3]) {
                    await select(page, i);
                    await hover(page);
                    faults.push(...layoutFaults(await measure(page), `${width} px, slide ${i}`));
                }
                if (width === 375 || width === 768 || width === 1440) {
                    await select(page, 0);
                    await hover(page);
                    await page.screenshot({ path: path.join(outputDir, `layout-${skin}-${width}.png`), fullPage: true });
                }
            }
            assert.deepEqual(faults, [], `${skin}: layout faults`);
            await page.close();
        });
    }
});

// Pixels of a screenshot inside a rectangle (clipped to the image).
function pixelsIn(png, r) {
    const out = [];
    for (let y = Math.max(0, Math.floor(r.top)); y < Math.min(png.height, Math.ceil(r.bottom)); y++) {
        for (let x = Math.max(0, Math.floor(r.left)); x < Math.min(png.width, Math.ceil(r.right)); x++)
            out.push(png.pixel(x, y));
    }
    return out;
}

// The most common colour of a set of pixels, leaving out those close to `except` (the text).
function dominant(pixels, except) {
    const counts = new Map();
    for (const p of pixels) {
        if (except && Math.hypot(p[0] - except[0], p[1] - except[1], p[2] - except[2]) < 60)
            continue;
        const key = p.map(v => (v >> 3 << 3) + 4).join(',');
        counts.set(key, (counts.get(key) || 0) + 1);
    }
    let best = null, most = 0;
    for (const [key, n] of counts) {
        if (n > most) {
            most = n;
            best = key;
        }
    }
    return best ? best.split(',').map(Number) : null;
}

const CONTRAST_SKINS = ALL_SKINS;

describe('controls and captions keep their contrast over white and black pictures', { concurrency: 2 }, () => {
    for (const skin of CONTRAST_SKINS) {
        test(skin, async () => {
            const file = await exportSlider({
                pictures: [white, black], skin, effect: 'fade', size: '960x540',
                set: { TemplateFont: 'Arial', AutoPlay: 'false' },
                slides: [{ title: 'White picture', descr: 'A caption over white' }, { title: 'Black picture', descr: 'A caption over black' }],
            });
            const page = await openPage(context, file, { reducedMotion: 'reduce' });
            await page.setViewportSize({ width: 768, height: 600 });
            const faults = [];
            for (const [i, ground] of [[0, [255, 255, 255]], [1, [0, 0, 0]]]) {
                await select(page, i);
                await hover(page);
                const parts = await page.evaluate(() => {
                    const R = '.lumrow1';
                    const shown = e => {
                        for (let n = e; n && n.nodeType === 1; n = n.parentElement) {
                            const cs = getComputedStyle(n);
                            if (cs.display === 'none' || Number(cs.opacity) < 0.05)
                                return false;
                        }
                        return getComputedStyle(e).visibility === 'visible' && e.getBoundingClientRect().width > 0;
                    };
                    const box = e => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; };
                    const rgb = c => c.match(/[\d.]+/g).slice(0, 3).map(Number);
                    const controls = [...document.querySelectorAll(`${R} .lr_arrowprev label, ${R} .lr_arrownext label, ${R} .lr_play_pause label`)]
                        .filter(shown).map(l => {
                            const span = l.querySelector(':scope > span:first-child');
                            const target = span && span.getBoundingClientRect().width >= 4 ? span : l;
                            return { name: l.closest('div').className, ...box(target) };
                        });
                    const bullets = [...document.querySelectorAll(`${R} .lr_bullets label`)].filter(shown)
                        .map((l, k) => ({ name: `bullet ${k}`, ...box(l) }));
                    const caption = [...document.querySelectorAll(`${R} .lr_description label`)].find(shown);
                    const texts = caption ? [...caption.querySelectorAll('.lr_wrapper')].map(w => ({ ...box(w), color: rgb(getComputedStyle(w).color) })) : [];
                    return { controls: controls.concat(bullets), texts };
                });
                const png = readPng(await page.screenshot());
                for (const c of parts.controls) {
                    // Look a little around the control too: a halo or a ring counts.
                    const pixels = pixelsIn(png, { left: c.left - 2, top: c.top - 2, right: c.right + 2, bottom: c.bottom + 2 });
                    // Enough pixels to make the control out: a small icon's worth for arrows and
                    // buttons, less for the small bullets.
                    const strong = pixels.filter(p => contrast(p, ground) >= 3).length;
                    if (strong < Math.min(40, Math.max(12, pixels.length * 0.03)))
                        faults.push(`${c.name} over ${i ? 'black' : 'white'}: ${strong} of ${pixels.length} pixels stand out 3:1`);
                }
                if (!parts.texts.length)
                    faults.push(`no caption over ${i ? 'black' : 'white'}`);
                for (const t of parts.texts) {
                    const ground2 = dominant(pixelsIn(png, t), t.color);
                    const ratio = ground2 ? contrast(t.color, ground2) : 0;
                    if (ratio < 4.5)
                        faults.push(`caption text rgb(${t.color}) on rgb(${ground2}) over ${i ? 'black' : 'white'}: ${ratio.toFixed(2)}:1`);
                }
                if (i === 0)
                    await page.screenshot({ path: path.join(outputDir, `contrast-${skin}-white.png`) });
            }
            assert.deepEqual(faults, [], `${skin}: contrast`);
            await page.close();
        });
    }
});

describe('phones, scripts and languages', { concurrency: 2 }, () => {
    const PHONE_SKINS = FULL ? ALL_SKINS : ['utter', 'absent', 'bootstrap', 'slim', 'zippy'];
    for (const skin of PHONE_SKINS) {
        test(`${skin}: captions on phones in a strip with a counter; older projects keep them off`, async () => {
            const pictures = await manyPictures(6);
            const faults = [];
            for (const [phone, expected] of [[null, true], ['false', false]]) {
                const set = { TemplateFont: 'Arial', AutoPlay: 'false' };
                if (phone)
                    set.PhoneCaptions = phone;
                const file = await exportSlider({ pictures, skin, effect: 'fade', size: '960x540', set, slides: slidesFor(6) });
                const page = await openPage(context, file, { reducedMotion: 'reduce' });
                for (const width of [320, 375, 480]) {
                    await page.setViewportSize({ width, height: 812 });
                    for (const i of [0, 2]) {
                        await select(page, i);
                        const m = await measure(page);
                        const where = `${width} px, slide ${i}, PhoneCaptions ${phone ?? 'default'}`;
                        faults.push(...layoutFaults(m, where).filter(f => !/leaves the slider/.test(f)));
                        if (!expected) {
                            if (m.caption || m.indicator.length)
                                faults.push(`${where}: caption or counter shown although the project has them off`);
                            continue;
                        }
                        if (!m.caption)
                            faults.push(`${where}: no caption`);
                        else if (m.caption.left < m.container.left - 1 || m.caption.right > m.container.right + 1)
                            faults.push(`${where}: caption ${rect(m.caption)} wider than the slider ${rect(m.container)}`);
                        const titleLines = await page.evaluate(i => {
                            const t = document.querySelector(`.lumrow1 .lr_description .num${i} .lr_title`);
                            return Math.round(t.getBoundingClientRect().height / parseFloat(getComputedStyle(t).lineHeight));
                        }, i);
                        if (titleLines < 1 || titleLines > 2)
                            faults.push(`${where}: the title takes ${titleLines} lines`);
                        if (m.indicator.map(c => c.text).join() !== `${i + 1} / 6`)
                            faults.push(`${where}: counter shows "${m.indicator.map(c => c.text).join()}"`);
                        if (m.caption && m.indicator.some(c => !inside(c, m.caption)))
                            faults.push(`${where}: the counter is not in the caption strip`);
                    }
                    if (expected && width === 375)
                        await page.screenshot({ path: path.join(outputDir, `phone-${skin}-375.png`), fullPage: true });
                }
                await page.close();
            }
            assert.deepEqual(faults, [], `${skin} on phones`);
        });
    }

    test('right-to-left captions run right to left; the page and slider carry the language', async () => {
        const faults = [];
        for (const [lang, expectLang] of [['el', 'el'], ['ar-EG', 'ar-EG'], ['en" onload="x', 'en']]) {
            const file = await exportSlider({
                pictures: plain.slice(0, 3), skin: 'utter', effect: 'fade', size: '960x540',
                set: { TemplateFont: 'Arial', AutoPlay: 'false', PageLang: lang },
                slides: [TEXTS[2], TEXTS[1], { title: 'Ελληνικά: άλφα, έψιλον, ήτα', descr: 'x' }],
            });
            const page = await openPage(context, file, { reducedMotion: 'reduce' });
            const state = await page.evaluate(() => {
                const title = document.querySelector('.lumrow1 .lr_description .num0 .lr_title');
                const wrapper = title.querySelector('.lr_wrapper').getBoundingClientRect();
                const box = title.getBoundingClientRect();
                return {
                    page: document.documentElement.getAttribute('lang'),
                    slider: document.querySelector('.lumrow1').getAttribute('lang'),
                    direction: getComputedStyle(title).direction,
                    // Right-to-left text starts at the right edge of its line.
                    rightGap: Math.round(box.right - wrapper.right),
                    leftGap: Math.round(wrapper.left - box.left),
                    english: getComputedStyle(document.querySelector('.lumrow1 .lr_description .num1 .lr_title')).direction,
                };
            });
            // innerText gives the text as shown, capitalised by the style sheet.
            await select(page, 2);
            state.greek = await page.evaluate(() => document.querySelector('.lumrow1 .lr_description .num2 .lr_title').innerText);
            if (state.page !== expectLang || state.slider !== expectLang)
                faults.push(`PageLang ${lang}: page lang ${state.page}, slider lang ${state.slider}`);
            if (state.direction !== 'rtl')
                faults.push(`PageLang ${lang}: Arabic title runs ${state.direction}`);
            if (state.english !== 'ltr')
                faults.push(`PageLang ${lang}: Greek title runs ${state.english}`);
            if (lang === 'el') {
                // Upper case in Greek drops the accents.
                if (/[ΆΈΉΊΌΎΏ]/.test(state.greek) || !/ΕΛΛΗΝΙΚΑ/.test(state.greek))
                    faults.push(`Greek capitals read "${state.greek}"`);
            }
            assert.equal(page.problems.length, 0, page.problems.join('\n'));
            await page.close();
        }
        assert.deepEqual(faults, []);
    });
});

describe('pictures framed for the space they fill', { concurrency: 2 }, () => {
    // The colour the page shows at a point of the slide area, as fractions of it.
    async function colourAt(page, x, y) {
        const box = await page.locator('.lumrow1 > ul').boundingBox();
        const png = readPng(await page.screenshot({ clip: { x: Math.round(box.x + box.width * x), y: Math.round(box.y + box.height * y), width: 1, height: 1 } }));
        return png.pixel(0, 0);
    }
    const near = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]) < 60;

    test('a fitted portrait is framed on the skin background, not on bars baked into the picture', async () => {
        const file = await exportSlider({
            pictures: [portrait, panorama], skin: 'utter', effect: 'fade', size: '960x540',
            set: { TemplateFont: 'Arial', AutoPlay: 'false', ImageShrink2: 'true', ImageStretch: 'false', Controls: 'false', ShowBullets: 'false', PlayPause: 'false', Captions: 'false' },
        });
        const page = await openPage(context, file, { reducedMotion: 'reduce', viewport: { width: 1200, height: 800 } });
        // The sizes of the files themselves: a picture's natural size in the page depends on the
        // srcset candidate the browser took, and a lazy one may not have loaded yet.
        const sources = await page.evaluate(() => [...document.querySelectorAll('.lumrow1 > ul > .slide img')].map(i => i.getAttribute('src')));
        const sizes = sources.map(src => {
            const png = fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(src)));
            assert.equal(png.toString('latin1', 1, 4), 'PNG', `${src} is a PNG like its source`);
            return [png.readUInt32BE(16), png.readUInt32BE(20)];
        });
        // 300 x 900 fits 540 high as 180 x 540; the panorama 1800 x 300 as 960 x 160.
        assert.deepEqual(sizes, [[180, 540], [960, 160]], 'pictures are written without margins');
        const background = await page.evaluate(() => getComputedStyle(document.querySelector('.lumrow1 > ul')).backgroundColor.match(/\d+/g).slice(0, 3).map(Number));
        for (const [i, points] of [[0, [[0.05, 0.5], [0.95, 0.5]]], [1, [[0.5, 0.05], [0.5, 0.95]]]]) {
            await select(page, i);
            for (const [x, y] of points) {
                const c = await colourAt(page, x, y);
                assert.ok(near(c, background), `slide ${i} at ${x},${y}: ${c} is not the skin background ${background}`);
            }
            const middle = await colourAt(page, 0.5, 0.5);
            assert.ok(near(middle, [0, 0, 255]), `slide ${i}: the picture shows in the middle (${middle})`);
        }
        await page.close();
    });

    test('the focal point decides what a crop keeps, in the picture file and in the page', async () => {
        const cases = [
            // [picture, focus, where to look (fractions), colour expected there]
            [portrait, null, [0.5, 0.5], [0, 0, 255]],
            [portrait, '0.5,0.05', [0.5, 0.3], [255, 0, 0]],
            [portrait, '0.5,1', [0.5, 0.7], [0, 255, 0]],
            [panorama, '0,0.5', [0.1, 0.5], [255, 0, 0]],
        ];
        const file = await exportSlider({
            pictures: cases.map(([p], i) => { const f = path.join(path.dirname(p), `focus ${i}.png`); fs.copyFileSync(p, f); return f; }),
            skin: 'basic', effect: 'fade', size: '960x540',
            set: { TemplateFont: 'Arial', AutoPlay: 'false', Controls: 'false', ShowBullets: 'false', PlayPause: 'false', Captions: 'false' },
            slides: cases.map(([, focus]) => (focus ? { focus } : {})),
        });
        const page = await openPage(context, file, { reducedMotion: 'reduce' });
        await page.setViewportSize({ width: 1200, height: 800 });
        for (const [i, [, focus, [x, y], colour]] of cases.entries()) {
            await select(page, i);
            const seen = await colourAt(page, x, y);
            assert.ok(near(seen, colour), `slide ${i} (focus ${focus}): ${seen} at ${x},${y}, expected ${colour}`);
        }
        await page.close();
        // Full screen crops in the page as well: on a wide screen the top of a portrait focused
        // on its top stays in view.
        const wide = await exportSlider({
            pictures: [cases[1][0]], skin: 'basic', effect: 'fade', size: '960x960',
            set: { TemplateFont: 'Arial', AutoPlay: 'false', SizeStyle: 2, Controls: 'false', ShowBullets: 'false', PlayPause: 'false', Captions: 'false' },
            slides: [{ focus: '0.5,0.05' }],
        });
        const full = await openPage(context, wide, { reducedMotion: 'reduce' });
        await full.setViewportSize({ width: 1400, height: 500 });
        assert.ok(near(await colourAt(full, 0.5, 0.1), [255, 0, 0]), 'the focused top shows in full screen');
        await full.close();
    });

    test('full screen: sharp on a laptop, whole on a phone held upright', async () => {
        const file = await exportSlider({
            pictures: plain.slice(0, 2), skin: 'utter', effect: 'fade', size: '960x540',
            set: { TemplateFont: 'Arial', AutoPlay: 'false', SizeStyle: 2 },
        });
        const faults = [];
        for (const [width, height] of [[1440, 900], [375, 812], [812, 375]]) {
            // A visit at that size: a resized page keeps the picture it first fetched.
            const page = await openPage(context, file, { reducedMotion: 'reduce', viewport: { width, height } });
            const m = await page.evaluate(() => {
                const img = document.querySelector('.lumrow1 > ul > .num0 img');
                const r = img.getBoundingClientRect();
                const fit = getComputedStyle(img).objectFit;
                const scale = fit === 'contain' ? Math.min(r.width / img.naturalWidth, r.height / img.naturalHeight)
                    : Math.max(r.width / img.naturalWidth, r.height / img.naturalHeight);
                // The share of the picture on show.
                const shown = fit === 'contain' ? 1 : (r.width / scale / img.naturalWidth) * (r.height / scale / img.naturalHeight);
                return { scale, shown, fit, scrollWidth: document.documentElement.scrollWidth };
            });
            if (m.scale > 1.05)
                faults.push(`${width}x${height}: the picture is enlarged ${m.scale.toFixed(2)} times`);
            if (m.shown < 0.5)
                faults.push(`${width}x${height}: only ${Math.round(m.shown * 100)}% of the picture shows (${m.fit})`);
            if (m.scrollWidth > width)
                faults.push(`${width}x${height}: the page scrolls sideways`);
            await page.close();
        }
        assert.deepEqual(faults, []);
    });
});

test('new projects swipe; touch script loaded', async () => {
    const file = await exportSlider({ pictures: plain.slice(0, 2), skin: 'utter', effect: 'fade', set: { TemplateFont: 'Arial' } });
    const html = fs.readFileSync(file, 'utf8');
    assert.match(html, /gestures\.js/, 'new projects carry the swipe script');
});

test('controls come in reading order: arrows, bullets, play and pause', async () => {
    const file = await exportSlider({ pictures: plain.slice(0, 3), skin: 'utter', effect: 'fade', set: { TemplateFont: 'Arial', AutoPlay: 'false' } });
    const page = await openPage(context, file);
    const order = await page.evaluate(() => [...document.querySelectorAll('.lumrow1 > div')].map(d => d.className));
    const wanted = ['lr_arrowprev', 'lr_arrownext', 'lr_bullets', 'lr_play_pause'];
    assert.deepEqual(order.filter(c => wanted.includes(c)), wanted);
    // A screen reader meets the labels in the same order.
    const tree = await page.locator('.lumrow1').ariaSnapshot();
    const at = name => tree.lastIndexOf(name);
    assert.ok(at('Previous slide') < at('Next slide') && at('Next slide') < at('Show slide 1 of 3') && at('Show slide 1 of 3') < at('Play slideshow'), tree);
    await page.close();
});
