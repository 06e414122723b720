// The exported page on phones and HiDPI screens, served over HTTP from 127.0.0.1: which size
// and format of the first slide the browser fetches at 375 and 1440 CSS pixels and at device
// scale factors 1 and 2, that nothing is requested from anywhere else (the caption font is
// served by the slider itself), that the first slide is fetched first and every later slide is
// there before its turn even on a throttled network, that the page is valid, and that no skin
// has an accessibility violation that axe-core finds.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { createRequire } from 'node:module';
import { after, before, describe, test } from 'node:test';
import { HtmlValidate } from 'html-validate';
import { chromium } from 'playwright-core';
import { COLOURS, exportSlider, workDir } from './support.mjs';

const require = createRequire(import.meta.url);
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const SKINS = ['utter', 'flux', 'dodgy', 'boundary', 'rhomb', 'zippy', 'convex', 'material',
    'absent', 'cursive', 'slim', 'bootstrap', 'sheer', 'demure', 'speed', 'impress', 'geometric',
    'blast', 'agile', 'basic'];

let browser, server, origin, photos;

const TYPES = { '.html': 'text/html; charset=utf-8', '.css': 'text/css', '.js': 'text/javascript',
    '.jpg': 'image/jpeg', '.png': 'image/png', '.webp': 'image/webp', '.woff2': 'font/woff2',
    '.woff': 'font/woff', '.ttf': 'font/ttf', '.svg': 'image/svg+xml', '.eot': 'application/vnd.ms-fontobject' };

// Serves workDir read-only; the test pages live below it.
function serve() {
    return new Promise(resolve => {
        const s = http.createServer((req, res) => {
            const file = path.join(workDir, decodeURIComponent(new URL(req.url, 'http://x').pathname));
            if (!file.startsWith(workDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
                res.writeHead(404).end();
                return;
            }
            res.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
            fs.createReadStream(file).pipe(res);
        });
        s.listen(0, '127.0.0.1', () => resolve(s));
    });
}

function addressOf(file) {
    return origin + '/' + path.relative(workDir, file).split(path.sep).map(encodeURIComponent).join('/');
}

// Photographs larger than twice the slide, as JPEG, so that every size is written.
async function makePhotos(count) {
    const page = await browser.newPage({ viewport: { width: 2000, height: 1125 } });
    const dir = path.join(workDir, 'photos');
    fs.mkdirSync(dir, { recursive: true });
    const files = [];
    for (let i = 0; i < count; i++) {
        const [r, g, b] = COLOURS[i % COLOURS.length];
        await page.setContent(`<body style="margin:0;height:1125px;background:linear-gradient(90deg,rgb(${r},${g},${b}),`
            + `rgb(${255 - r},${g},${b}));font:bold 400px sans-serif;color:#fff">${i + 1}</body>`);
        const file = path.join(dir, `photo ${i + 1}.jpg`);
        await page.screenshot({ path: file, type: 'jpeg', quality: 92 });
        files.push(file);
    }
    await page.close();
    return files;
}

// Opens a page in a fresh context and records every request it makes.
async function open(file, { width, height, scale, throttle = null }) {
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
    const page = await context.newPage();
    const requests = [];
    page.on('request', r => requests.push(r.url()));
    const problems = [];
    page.on('pageerror', e => problems.push(e.message));
    page.on('requestfailed', r => problems.push(`failed: ${r.url()}`));
    const cdp = await context.newCDPSession(page);
    const priorities = new Map();
    await cdp.send('Network.enable');
    cdp.on('Network.requestWillBeSent', e => priorities.set(e.request.url, e.request.initialPriority));
    if (throttle)
        await cdp.send('Network.emulateNetworkConditions', { offline: false, ...throttle });
    await page.goto(addressOf(file), { waitUntil: 'load' });
    return { context, page, requests, problems, priorities };
}

before(async () => {
    browser = await chromium.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking',
            '--disable-component-update', '--no-first-run', '--disable-sync'],
    });
    server = await serve();
    origin = `http://127.0.0.1:${server.address().port}`;
    photos = await makePhotos(4);
});
after(async () => {
    await browser?.close();
    await new Promise(r => server ? server.close(r) : r());
});

describe('responsive pictures', { concurrency: 1 }, () => {
    let file;
    before(async () => {
        file = await exportSlider({ pictures: photos, skin: 'utter', effect: 'fade', size: '960x540',
            set: { TemplateFont: 'Montserrat', GalleryName: 'Nature', AutoPlay: 'false' },
            slides: [{ title: 'Lake at dawn', descr: 'Évian, early' }, { title: 'Hills' }] });
    });

    const cases = [
        { width: 375, height: 812, scale: 1, picture: 'photo_1-480.webp' },
        { width: 375, height: 812, scale: 2, picture: 'photo_1-768.webp' },
        { width: 1440, height: 900, scale: 1, picture: 'photo_1.webp' },
        { width: 1440, height: 900, scale: 2, picture: 'photo_1-1920.webp' },
    ];
    for (const c of cases) {
        test(`${c.width} px at scale ${c.scale} fetches ${c.picture}`, async () => {
            const { context, page, requests, problems } = await open(file, c);
            try {
                const first = await page.evaluate(() => {
                    const img = document.querySelector('.lumrow1 > ul > .num0 img');
                    return { src: img.currentSrc, complete: img.complete, natural: img.naturalWidth };
                });
                assert.equal(path.basename(new URL(first.src).pathname), c.picture);
                assert.ok(first.complete && first.natural > 0);
                // Only that file of the first slide, and no JPEG where WebP is understood.
                const slide1 = requests.filter(u => /lumr_images1\/photo_1[-.]/.test(u)).map(u => path.basename(new URL(u).pathname));
                assert.deepEqual([...new Set(slide1)], [c.picture]);
                assert.deepEqual(requests.filter(u => /lumr_images1\/.*\.jpg$/.test(u)), []);
                assert.deepEqual(requests.filter(u => !u.startsWith(origin + '/')), [], 'every request stays on 127.0.0.1');
                assert.deepEqual(problems, []);
            } finally {
                await context.close();
            }
        });
    }

    test('the caption font comes from the engine folder and is used', async () => {
        const { context, page, requests } = await open(file, { width: 1440, height: 900, scale: 1 });
        try {
            await page.evaluate(() => document.fonts.ready);
            const fonts = requests.filter(u => /\.woff2?$/.test(u)).map(u => path.basename(new URL(u).pathname)).sort();
            assert.ok(fonts.some(f => /^lr-font-1-\d00\.woff2$/.test(f)), fonts.join(' '));
            assert.ok(fonts.includes('lr-ctrl-utter.woff2'), fonts.join(' '));
            assert.deepEqual(fonts.filter(f => /\.(woff|ttf|eot|svg)$/.test(f)), [], 'only WOFF2 is fetched');
            const loaded = await page.evaluate(() => [...document.fonts].filter(f => f.status === 'loaded').map(f => `${f.family} ${f.weight}`));
            assert.ok(loaded.some(f => f.includes('lr-font-1')), loaded.join(', '));
            assert.match(await page.evaluate(() => getComputedStyle(document.querySelector('.lumrow1 .lr_title')).fontFamily), /^"?lr-font-1/);
            assert.ok(requests.every(u => u.startsWith(origin + '/')));
        } finally {
            await context.close();
        }
    });

    test('the page and its fragments are valid HTML', async () => {
        const validator = new HtmlValidate({ extends: ['html-validate:recommended'], rules: { 'no-conditional-comment': 'off' } });
        const report = await validator.validateFile(file);
        const messages = report.results.flatMap(r => r.messages.map(m => `${m.line}:${m.column} ${m.ruleId} ${m.message}`));
        assert.deepEqual(messages, []);
    });
});

describe('loading order', { concurrency: 1 }, () => {
    test('on a slow network the first slide comes first and no slide is missing at its turn', async () => {
        // Slides stay 1.2 s and change in 0.3 s; the network is about Lighthouse's mobile one.
        const file = await exportSlider({ pictures: photos, skin: 'basic', effect: 'fade', size: '960x540',
            set: { SlideshowDelay: 12, SlideshowDuration: 3, TemplateFont: 'Arial' } });
        const { context, page, requests, priorities } = await open(file, {
            width: 375, height: 812, scale: 2,
            throttle: { latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8, uploadThroughput: 750 * 1024 / 8 },
        });
        try {
            const pictures = requests.filter(u => /lumr_images1\//.test(u)).map(u => path.basename(new URL(u).pathname));
            assert.match(pictures[0], /^photo_1[-.]/, pictures.join(' '));
            const first = requests.find(u => /lumr_images1\/photo_1[-.]/.test(u));
            assert.match(priorities.get(first), /High/);
            for (const other of requests.filter(u => /lumr_images1\/photo_[234]/.test(u)))
                assert.doesNotMatch(priorities.get(other), /High/, other);
            // Watch every slide's turn once: its picture must be decoded when it comes on.
            const missing = [];
            for (let slide = 0; slide < 4; slide++) {
                await page.waitForFunction(i => {
                    const anim = document.querySelector('.lumrow1 > ul > .num0').getAnimations().find(a => a.animationName);
                    return anim && anim.currentTime >= i * 1500;
                }, slide, { timeout: 15000, polling: 50 });
                const ready = await page.evaluate(i => {
                    const img = document.querySelector(`.lumrow1 > ul > .num${i} img`);
                    return img.complete && img.naturalWidth > 0;
                }, slide);
                if (!ready)
                    missing.push(slide);
            }
            assert.deepEqual(missing, [], 'slides without their picture at their turn');
        } finally {
            await context.close();
        }
    });
});

describe('accessibility of every skin', { concurrency: 1 }, () => {
    test('axe-core finds no violation; no arrow shows a picture unhovered', async () => {
        const context = await browser.newContext({ viewport: { width: 1024, height: 768 } });
        const failures = [];
        try {
            for (const skin of SKINS) {
                const file = await exportSlider({ pictures: photos.slice(0, 3), skin, effect: 'fade', size: '960x540',
                    // Held on the first slide: a caption caught half faded in would be
                    // measured at a contrast it never rests at.
                    set: { TemplateFont: 'Arial', ShowTooltips: 'true', AutoPlay: 'false' },
                    slides: [{ title: 'Lake at dawn', descr: 'Early light', url: 'https://example.org/' }] });
                const page = await context.newPage();
                await page.goto(addressOf(file));
                await page.addScriptTag({ content: axeSource });
                const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
                for (const v of result.violations)
                    failures.push(`${skin}: ${v.id} (${v.nodes.length}) ${v.nodes.slice(0, 2).map(n => n.target.join(' ')).join('; ')}`);
                // The arrows hold the neighbouring slides' pictures, which a skin shows while the
                // pointer rests on the arrow or never. With the pointer on the middle of the
                // slide the arrows are on (as they always are on touch screens) and no such
                // picture may show. (Photographs come as <picture> with WebP and sizes, so a
                // style for the arrow's own <img> child misses them.)
                const box = await page.locator('.lumrow1 > ul').boundingBox();
                await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
                await page.waitForTimeout(500);
                const showing = await page.evaluate(() => [...document.querySelectorAll('.lr_arrowprev img, .lr_arrownext img')]
                    .filter(e => {
                        for (let n = e; n && n.nodeType === 1; n = n.parentElement) {
                            const cs = getComputedStyle(n);
                            if (cs.display === 'none' || Number(cs.opacity) < 0.05)
                                return false;
                        }
                        const r = e.getBoundingClientRect();
                        return getComputedStyle(e).visibility === 'visible' && r.width > 0 && r.height > 0;
                    }).map(e => `${e.closest('div').className} ${e.parentElement.nodeName}`));
                for (const where of showing)
                    failures.push(`${skin}: a neighbour's picture shows in ${where} while the pointer is away from the arrow`);
                await page.close();
            }
        } finally {
            await context.close();
        }
        assert.deepEqual(failures, []);
    });
});
