// Helpers for the browser tests: exporting sliders with the lumarail command line, driving
// Debian's chromium and reading what a slider shows from the screen.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const run = promisify(execFile);

export const lumarail = process.env.LUMARAIL_BIN || 'lumarail';
export const outputDir = process.env.LUMARAIL_BROWSER_OUTPUT
    || path.join(path.dirname(new URL(import.meta.url).pathname), 'output');

// Flat colours of the test pictures: a slide is recognised by the colour on screen.
export const COLOURS = [[214, 40, 40], [29, 78, 216], [21, 128, 61], [202, 138, 4]];

export const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumarail-browser-'));

export async function launchBrowser() {
    const profile = fs.mkdtempSync(path.join(workDir, 'profile-'));
    return chromium.launchPersistentContext(profile, {
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
            '--disable-component-update', '--no-first-run', '--disable-sync'],
        viewport: { width: 800, height: 720 },
        deviceScaleFactor: 1,
    });
}

// Draws the test pictures (PNG, so their colours stay exact) with the browser itself.
export async function makePictures(context, count = 4) {
    const dir = path.join(workDir, 'pictures');
    fs.mkdirSync(dir, { recursive: true });
    const page = await context.newPage();
    await page.setViewportSize({ width: 480, height: 270 });
    const files = [];
    for (let i = 0; i < count; i++) {
        const [r, g, b] = COLOURS[i];
        await page.setContent(`<body style="margin:0;width:480px;height:270px;background:rgb(${r},${g},${b});`
            + 'display:flex;align-items:flex-end;justify-content:center;font:bold 110px sans-serif;'
            + `color:rgba(255,255,255,.85)"><div>${i + 1}</div></body>`);
        const file = path.join(dir, `picture ${i + 1}.png`);
        await page.screenshot({ path: file });
        files.push(file);
    }
    await page.close();
    return files;
}

function xmlText(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
}

let exportCount = 0;

// Makes a project with `lumarail new`, optionally gives the slides titles, descriptions and
// links by editing the project file, and exports it with `lumarail export`. Returns the page.
export async function exportSlider({ pictures, skin = 'utter', effect = 'fade', size = '480x270',
    set = {}, slides = null, out = null }) {
    const dir = fs.mkdtempSync(path.join(workDir, `export${++exportCount}-`));
    const project = path.join(dir, 'slider.lumrp');
    const args = ['new', project, ...pictures, '--skin', skin, '--effect', effect, '--size', size];
    for (const [key, value] of Object.entries(set))
        args.push('--set', `${key}=${value}`);
    const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen' };
    await run(lumarail, args, { env });
    if (slides) {
        let xml = fs.readFileSync(project, 'utf8');
        let index = 0;
        xml = xml.replace(/<Image>\s*(<url>[^<]*<\/url>)[\s\S]*?<\/Image>/g, (whole, url) => {
            const slide = slides[index++] || {};
            let body = url;
            for (const [tag, key] of [['title', 'title'], ['description', 'descr'], ['userurl', 'url'], ['usertarget', 'target'], ['focus', 'focus']]) {
                if (slide[key])
                    body += `<${tag}>${xmlText(slide[key])}</${tag}>`;
            }
            return `<Image>${body}</Image>`;
        });
        fs.writeFileSync(project, xml);
    }
    const { stdout } = await run(lumarail, ['export', project, '--type', 'file', '--out', out || path.join(dir, 'site')], { env });
    const page = stdout.trim().split('\n').pop();
    if (!fs.existsSync(page))
        throw new Error(`export printed no page: ${stdout}`);
    return page;
}

// Opens a page and records everything that went wrong on it.
export async function openPage(context, file, { reducedMotion = 'no-preference', viewport = null } = {}) {
    const page = await context.newPage();
    // The pictures a page picks from its srcset depend on the size it is first laid out at.
    if (viewport)
        await page.setViewportSize(viewport);
    const problems = [];
    page.on('console', m => { if (m.type() === 'error' || m.type() === 'warning') problems.push(`console ${m.type()}: ${m.text()}`); });
    page.on('pageerror', e => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', r => problems.push(`failed request: ${r.url()} ${r.failure()?.errorText}`));
    page.on('response', r => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
    await page.emulateMedia({ reducedMotion });
    await page.goto('file://' + file);
    // Lazy pictures off screen never load until they are needed, so only the others are awaited;
    // and no wait may hold a test for good.
    await page.evaluate(() => Promise.race([
        Promise.all([document.fonts.ready, ...[...document.images].filter(i => !i.complete && i.loading !== 'lazy')
            .map(i => new Promise(r => { i.addEventListener('load', r); i.addEventListener('error', r); }))]),
        new Promise(r => setTimeout(r, 15000)),
    ]));
    page.problems = problems;
    return page;
}

function pngPixel(png) {
    let offset = 8, colourType = 0;
    const data = [];
    while (offset < png.length) {
        const length = png.readUInt32BE(offset);
        const type = png.toString('latin1', offset + 4, offset + 8);
        const body = png.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR')
            colourType = body[9];
        else if (type === 'IDAT')
            data.push(body);
        offset += length + 12;
    }
    // One pixel: the filter's predictors are all zero, so the raw bytes are the pixel.
    const raw = zlib.inflateSync(Buffer.concat(data));
    if (colourType !== 2 && colourType !== 6)
        throw new Error(`unexpected PNG colour type ${colourType}`);
    return [raw[1], raw[2], raw[3]];
}

// The index of the slide whose colour is on screen at a point of the slide area, -1 if none.
export async function shownSlide(page, suffix = '1', at = { x: 0.5, y: 0.2 }) {
    const box = await page.locator(`.lumrow${suffix} > ul`).boundingBox();
    const x = Math.round(box.x + box.width * at.x), y = Math.round(box.y + box.height * at.y);
    const pixel = pngPixel(await page.screenshot({ clip: { x, y, width: 1, height: 1 } }));
    let best = -1, bestDistance = 45;
    COLOURS.forEach((c, i) => {
        const d = Math.hypot(c[0] - pixel[0], c[1] - pixel[1], c[2] - pixel[2]);
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    });
    return best;
}

export async function waitForSlide(page, index, { suffix = '1', timeout = 2000 } = {}) {
    const end = Date.now() + timeout;
    let last;
    do {
        last = await shownSlide(page, suffix);
        if (last === index)
            return last;
        await page.waitForTimeout(40);
    } while (Date.now() < end);
    throw new Error(`slide ${index} did not show within ${timeout} ms (last seen: ${last})`);
}

// Watches a playing slider and compares the screen with the autoplay clock (the first slide's
// animation, which runs from the moment play was selected). For each look every animation is
// held while the screen is read, so that picture and clock belong together even on a busy
// machine; in between the slider runs freely for `step` ms. Slide k must be on show whenever
// the clock stands inside k's stay, between two transitions. Runs until `need` changes of slide
// were seen that way (or `timeout` ms passed), and returns the slides seen, any mismatches and
// the clock times looked at. `pictures` maps a slide to the test picture it shows.
export async function watchAutoplay(page, { need, timeout, turn, delay, count, suffix = '1', step = 150, pictures = null }) {
    // Pausing and playing take effect with the next frame, which may be slow to come on a busy
    // machine: wait for it each time, or the slider would never run between two looks.
    const hold = () => page.evaluate(async s => {
        const all = document.getAnimations();
        all.forEach(a => a.pause());
        await Promise.all(all.map(a => a.ready));
        // Setting the time again makes the held frame the one drawn next.
        all.forEach(a => { a.currentTime = a.currentTime; });
        return document.querySelector(`.lumrow${s} > ul > .num0`).getAnimations().find(a => a.animationName)?.currentTime ?? null;
    }, suffix);
    const release = () => page.evaluate(async () => {
        const all = document.getAnimations();
        all.forEach(a => a.play());
        await Promise.all(all.map(a => a.ready));
    });
    const seen = [], wrong = [], looks = [];
    const deadline = Date.now() + timeout;
    // Each look costs the clock some time of its own. On a busy machine that cost came close to
    // a whole turn, so looks at a fixed step kept landing in the transitions and never saw the
    // slides change: aim every look at the middle of the next slide's still time instead.
    let last = null, cost = 0, wait = step;
    while (seen.length < need && Date.now() < deadline) {
        await page.waitForTimeout(wait);
        const time = await hold();
        if (time === null) {
            await release();
            break;
        }
        if (last !== null)
            cost = (cost + Math.max(0, time - last - wait)) / 2;
        last = time;
        const next = (Math.floor(time / turn) + 1) * turn + delay / 2;
        wait = Math.max(20, next - time - cost);
        looks.push(Math.round(time));
        if (time % turn >= 10 && time % turn <= delay - 10) {
            const slide = Math.floor(time / turn) % count;
            const expected = pictures ? pictures[slide] : slide;
            const shown = await shownSlide(page, suffix);
            if (shown !== expected)
                wrong.push(`${Math.round(time)} ms: slide ${shown} instead of ${expected}`);
            else if (seen[seen.length - 1] !== shown)
                seen.push(shown);
        }
        await release();
    }
    return { seen, wrong, looks };
}

// How fast the autoplay clock runs against the wall clock (1 is the configured pace).
export async function clockPace(page, suffix = '1', wait = 1000) {
    const clock = () => page.evaluate(s => [performance.now(), document.querySelector(`.lumrow${s} > ul > .num0`).getAnimations().find(a => a.animationName)?.currentTime ?? NaN], suffix);
    const [wall1, time1] = await clock();
    await page.waitForTimeout(wait);
    const [wall2, time2] = await clock();
    return (time2 - time1) / (wall2 - wall1);
}

// Moves every animation of the page to `time` ms after its start and holds it there.
export async function seek(page, time) {
    await page.evaluate(async t => {
        const all = document.getAnimations();
        all.forEach(a => { a.pause(); a.currentTime = t; });
        await Promise.all(all.map(a => a.ready));
    }, time);
}

export async function checkedRadio(page, suffix = '1') {
    return page.evaluate(s => document.querySelector(`input[name="lr_anchor${s}"]:checked`)?.id ?? null, suffix);
}

// Clicks the label of a control that is on show (hidden labels have visibility: hidden).
export async function clickVisible(page, selector) {
    const label = page.locator(`${selector}:visible`).first();
    await label.click();
}

export async function moveAway(page) {
    await page.mouse.move(5, page.viewportSize().height - 5);
}

// Draws one test picture of the given size with the browser: `background` is any CSS
// background (a colour or a gradient), so bands of known colours can be placed.
export async function makePicture(context, name, { width, height, background }) {
    const dir = path.join(workDir, 'pictures');
    fs.mkdirSync(dir, { recursive: true });
    const page = await context.newPage();
    await page.setViewportSize({ width, height });
    await page.setContent(`<body style="margin:0;width:${width}px;height:${height}px;background:${background}"></body>`);
    const file = path.join(dir, `${name}.png`);
    await page.screenshot({ path: file });
    await page.close();
    return file;
}

// Decodes an 8-bit RGB or RGBA PNG, as chromium writes its screenshots, into
// { width, height, pixel(x, y) -> [r, g, b] }.
export function readPng(png) {
    let offset = 8, width = 0, height = 0, colourType = 0;
    const data = [];
    while (offset < png.length) {
        const length = png.readUInt32BE(offset);
        const type = png.toString('latin1', offset + 4, offset + 8);
        const body = png.subarray(offset + 8, offset + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[12] !== 0)
                throw new Error('only 8-bit, non-interlaced PNGs are read');
            colourType = body[9];
        } else if (type === 'IDAT') {
            data.push(body);
        }
        offset += length + 12;
    }
    const channels = { 2: 3, 6: 4 }[colourType];
    if (!channels)
        throw new Error(`unexpected PNG colour type ${colourType}`);
    const raw = zlib.inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const out = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
        const filter = raw[y * (stride + 1)];
        const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        for (let x = 0; x < stride; x++) {
            const a = x >= channels ? out[y * stride + x - channels] : 0;
            const b = y > 0 ? out[(y - 1) * stride + x] : 0;
            const c = x >= channels && y > 0 ? out[(y - 1) * stride + x - channels] : 0;
            let value = line[x];
            if (filter === 1)
                value += a;
            else if (filter === 2)
                value += b;
            else if (filter === 3)
                value += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            out[y * stride + x] = value & 255;
        }
    }
    return {
        width, height,
        pixel: (x, y) => {
            const at = y * stride + x * channels;
            return [out[at], out[at + 1], out[at + 2]];
        },
    };
}

// WCAG contrast ratio of two sRGB colours.
export function contrast(c1, c2) {
    const lum = ([r, g, b]) => [r, g, b].map(v => {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    }).reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
    const [hi, lo] = [lum(c1), lum(c2)].sort((a, b) => b - a);
    return (hi + 0.05) / (lo + 0.05);
}
