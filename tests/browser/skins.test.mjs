// Every shipped skin in a real browser: each of the eighteen skins beyond utter and basic (which
// slider.test.mjs drives through all twelve effects) with three effects, so that every effect
// runs with several skins. Each case checks the style sheet and the page, that the first slide
// shows and autoplay moves on in order, that pause holds, that the arrows and bullets show the
// right slide, and that the page reports no errors; it keeps a screenshot per skin and effect.
// LUMARAIL_FULL_MATRIX=1 runs every skin with every effect instead.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { HtmlValidate } from 'html-validate';
import { validate as validateCss } from 'csstree-validator';
import {
    checkedRadio, clickVisible, exportSlider, launchBrowser, makePictures, openPage, outputDir,
    seek, shownSlide,
} from './support.mjs';

const SKINS = ['flux', 'dodgy', 'boundary', 'rhomb', 'zippy', 'convex', 'material', 'absent',
    'cursive', 'slim', 'bootstrap', 'sheer', 'demure', 'speed', 'impress', 'geometric', 'blast',
    'agile'];
const EFFECTS = ['jump', 'kenburns', 'slide', 'slide-vertical', 'fade', 'fade-in', 'zoom-out',
    'rotate', 'flip', 'pulse', 'cube-vertical', 'cube-horizontal'];
const POSITIONS = ['bottomLeft', 'topRight', 'bottomRight', 'topLeft', 'center'];
const DELAY = 600, DURATION = 200, TURN = DELAY + DURATION;
const SETTLE = DURATION + 1200;

// Skin i takes effects 3i, 3i+1 and 3i+2 (modulo 12): 54 cases, each effect with four or five
// skins.
const cases = [];
SKINS.forEach((skin, i) => {
    const effects = process.env.LUMARAIL_FULL_MATRIX
        ? EFFECTS
        : [0, 1, 2].map(k => EFFECTS[(3 * i + k) % EFFECTS.length]);
    effects.forEach((effect, k) => cases.push({ skin, effect, position: POSITIONS[(i + k) % POSITIONS.length] }));
});

const html = new HtmlValidate({ extends: ['html-validate:recommended'], rules: { 'no-conditional-comment': 'off' } });
let context, three;

before(async () => {
    fs.mkdirSync(outputDir, { recursive: true });
    context = await launchBrowser();
    three = (await makePictures(context)).slice(0, 3);
});
after(async () => {
    await context?.close();
});

async function click(page, selector) {
    await clickVisible(page, `.lumrow1 ${selector}`);
    const box = await page.locator('.lumrow1 > ul').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
}

// Where to look at the picture: away from the caption, which some skins run across the width.
function probeFor(position) {
    return position.startsWith('top') ? { x: 0.25, y: 0.55 } : { x: 0.5, y: 0.2 };
}

async function waitShown(page, index, at) {
    const end = Date.now() + SETTLE;
    let seen;
    while ((seen = await shownSlide(page, '1', at)) !== index && Date.now() < end)
        await page.waitForTimeout(50);
    assert.equal(seen, index, `slide ${index} on show`);
}

describe('every skin with three effects', { concurrency: 2 }, () => {
    for (const { skin, effect, position } of cases) {
        test(`${skin} ${effect} (captions ${position})`, async () => {
            const file = await exportSlider({
                pictures: three, skin, effect, set: {
                    SlideshowDelay: DELAY / 100, SlideshowDuration: DURATION / 100, TemplateFont: 'Arial',
                    descriptionPos: position, showHover: 'false', progress: 1,
                },
            });
            const css = path.join(path.dirname(file), 'lumarail_files', 'lumr_engine1', 'style.css');
            const cssErrors = validateCss(fs.readFileSync(css, 'utf8'), css).map(e => `${e.line} ${e.message}`);
            assert.deepEqual(cssErrors, [], 'style sheet problems');
            const report = await html.validateFile(file);
            assert.deepEqual(report.results.flatMap(r => r.messages.map(m => `${m.line}:${m.column} ${m.message}`)), [], 'page problems');

            const at = probeFor(position);
            const page = await openPage(context, file);
            // The animation clock decides the slide on show: the first at the start, then in order.
            for (const [time, index] of [[0, 0], [TURN + DELAY / 2, 1], [2 * TURN + DELAY / 2, 2], [3 * TURN + DELAY / 2, 0]]) {
                await seek(page, time);
                assert.equal(await shownSlide(page, '1', at), index, `slide on show at ${time} ms`);
            }
            await page.reload();
            await click(page, '.lr_play_pause .lr_pause');
            const paused = await checkedRadio(page);
            assert.match(paused, /^lr_pause1_\d$/);
            const index = Number(paused.slice(-1));
            await waitShown(page, index, at);
            await page.waitForTimeout(TURN + 200);
            assert.equal(await shownSlide(page, '1', at), index, 'paused slide stays');
            await page.locator('.lumrow1').screenshot({ path: path.join(outputDir, `skin-${skin}-${effect}.png`) });
            await click(page, '.lr_arrownext label');
            await waitShown(page, (index + 1) % 3, at);
            await click(page, '.lr_arrowprev label');
            await waitShown(page, index, at);
            for (const i of [2, 0]) {
                await click(page, `.lr_bullets .num${i}`);
                assert.equal(await checkedRadio(page), `lr_slide1_${i}`);
                await waitShown(page, i, at);
            }
            assert.deepEqual(page.problems, [], 'the page reported errors or failed requests');
            await page.close();
        });
    }
});
