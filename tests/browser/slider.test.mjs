// Exports real sliders with the lumarail command line and checks in chromium that they work
// without scripts: every effect with both shipped skins, the controls, autoplay timing, the
// options that switch parts off, two sliders in one page, reduced motion, keyboard use,
// validity of the produced HTML and CSS, and the escaping of the user's text.
//
// Requests to the web font host are not made in these tests: the sliders serve their caption
// font themselves or use "Arial", except in the web font import test, which answers the import
// itself.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { HtmlValidate } from 'html-validate';
import { validate as validateCss } from 'csstree-validator';
import {
    checkedRadio, clickVisible, exportSlider, launchBrowser, makePictures, moveAway, openPage,
    clockPace, outputDir, seek, shownSlide, waitForSlide, watchAutoplay,
} from './support.mjs';

const SKINS = ['utter', 'basic'];
const EFFECTS = ['jump', 'kenburns', 'slide', 'slide-vertical', 'fade', 'fade-in', 'zoom-out', 'rotate',
    'flip', 'pulse', 'cube-vertical', 'cube-horizontal'];
// Short timings: each slide stays 0.6 s, each transition takes 0.2 s.
const DELAY = 600, DURATION = 200, TURN = DELAY + DURATION;
const FAST = { SlideshowDelay: DELAY / 100, SlideshowDuration: DURATION / 100, TemplateFont: 'Arial' };
const SETTLE = DURATION + 1200;

let context, pictures, three;

before(async () => {
    fs.mkdirSync(outputDir, { recursive: true });
    context = await launchBrowser();
    pictures = await makePictures(context);
    three = pictures.slice(0, 3);
});
after(async () => {
    await context?.close();
});

async function hoverSlider(page, suffix = '1') {
    const box = await page.locator(`.lumrow${suffix} > ul`).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
    // The hover-only controls slide in within 0.7 s.
    await page.waitForTimeout(750);
}

// Clicks a control and puts the pointer back over the middle of the slider, so that controls
// shown on hover stay on and the pointer covers no part of the picture that is looked at.
async function clickControl(page, selector, suffix = '1') {
    await clickVisible(page, `.lumrow${suffix} ${selector}`);
    const box = await page.locator(`.lumrow${suffix} > ul`).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
}

function assertNoProblems(page) {
    assert.deepEqual(page.problems, [], 'the page reported errors or failed requests');
}

const htmlValidator = new HtmlValidate({
    extends: ['html-validate:recommended'],
    rules: {
        // The old-browser style sheet and script are reached through conditional comments.
        'no-conditional-comment': 'off',
    },
});

async function assertValidHtml(file, extraRules = {}) {
    const validator = Object.keys(extraRules).length
        ? new HtmlValidate({ extends: ['html-validate:recommended'], rules: { 'no-conditional-comment': 'off', ...extraRules } })
        : htmlValidator;
    const report = await validator.validateFile(file);
    const messages = report.results.flatMap(r => r.messages.map(m => `${path.basename(file)}:${m.line}:${m.column} ${m.ruleId} ${m.message}`));
    assert.deepEqual(messages, [], `HTML problems in ${file}`);
}

function assertValidCss(file) {
    const errors = validateCss(fs.readFileSync(file, 'utf8'), file).map(e => `${path.basename(file)}:${e.line} ${e.message}`);
    assert.deepEqual(errors, [], `CSS problems in ${file}`);
}

function engineFile(pageFile, name) {
    return path.join(path.dirname(pageFile), 'lumarail_files', 'lumr_engine1', name);
}

describe('every effect in both skins', { concurrency: 2 }, () => {
    for (const skin of SKINS) {
        for (const effect of EFFECTS) {
            test(`${skin} ${effect}`, async () => {
                const file = await exportSlider({ pictures: three, skin, effect, set: { ...FAST, progress: 1, enableTouch: 'true' } });
                assertValidCss(engineFile(file, 'style.css'));
                await assertValidHtml(file);
                const page = await openPage(context, file);

                // Autoplay follows the slide order at the configured pace, in real time...
                const pace = await clockPace(page, "1", 1500);
                assert.ok(pace > 0.8 && pace < 1.2, `autoplay clock pace ${pace}`);
                const live = await watchAutoplay(page, { need: 3, timeout: 20 * TURN, turn: TURN, delay: DELAY, count: 3 });
                assert.deepEqual(live.wrong, [], 'the screen follows the autoplay clock');
                assert.ok(live.seen.length >= 3, `autoplay moves on: ${live.seen} (clock at ${live.looks})`);
                // ...and by the animation clock: the first slide is on show from the start, and
                // slide k in the middle of its turn.
                const timing = await page.evaluate(() => {
                    const t = document.querySelector('.lumrow1 .num1').getAnimations().find(a => a.animationName).effect.getComputedTiming();
                    return { duration: t.duration, delay: t.delay, iterations: t.iterations };
                });
                assert.deepEqual(timing, { duration: 3 * TURN, delay: TURN - DURATION, iterations: Infinity });
                await seek(page, 0);
                assert.equal(await shownSlide(page), 0, 'first slide');
                for (let k = 0; k < 5; k++) {
                    await seek(page, k * TURN + DELAY / 2);
                    assert.equal(await shownSlide(page), k % 3, `slide on show at ${k * TURN + DELAY / 2} ms`);
                }
                await page.reload();
                await hoverSlider(page);

                // Pause holds the slide on show.
                await clickControl(page, '.lr_play_pause .lr_pause');
                const paused = await checkedRadio(page);
                assert.match(paused, /^lr_pause1_\d$/);
                const index = Number(paused.slice(-1));
                await waitForSlide(page, index, { timeout: SETTLE });
                await page.waitForTimeout(TURN + 300);
                assert.equal(await shownSlide(page), index, 'paused slide stays');
                await page.locator('.lumrow1').screenshot({ path: path.join(outputDir, `${skin}-${effect}.png`) });

                // Arrows and bullets.
                await clickControl(page, '.lr_arrownext label');
                assert.equal(await checkedRadio(page), `lr_slide1_${(index + 1) % 3}`);
                await waitForSlide(page, (index + 1) % 3, { timeout: SETTLE });
                await clickControl(page, '.lr_arrowprev label');
                await waitForSlide(page, index, { timeout: SETTLE });
                await clickControl(page, '.lr_arrowprev label');
                await waitForSlide(page, (index + 2) % 3, { timeout: SETTLE });
                for (const i of [2, 0, 1]) {
                    await clickControl(page, `.lr_bullets .num${i}`);
                    assert.equal(await checkedRadio(page), `lr_slide1_${i}`);
                    await waitForSlide(page, i, { timeout: SETTLE });
                }

                // Play starts the slideshow again.
                await clickControl(page, '.lr_play_pause .lr_play');
                assert.equal(await checkedRadio(page), 'lr_play1');
                const resumed = await watchAutoplay(page, { need: 2, timeout: 20 * TURN, turn: TURN, delay: DELAY, count: 3 });
                assert.deepEqual(resumed.wrong, [], 'after play the screen follows the clock');
                assert.ok(resumed.seen.length >= 2, `after play the slides move on: ${resumed.seen} (clock at ${resumed.looks})`);
                assertNoProblems(page);
                await page.close();

                // Reduced motion: nothing moves, the slides change at once.
                const still = await openPage(context, file, { reducedMotion: 'reduce' });
                const moving = await still.evaluate(() => {
                    const found = [];
                    for (const el of document.querySelectorAll('.lumrow1 > ul > .slide')) {
                        if (getComputedStyle(el).transform !== 'none')
                            found.push(`${el.className}: transform ${getComputedStyle(el).transform}`);
                        for (const a of el.getAnimations()) {
                            for (const frame of a.effect.getKeyframes()) {
                                for (const key of ['transform', 'left', 'top', 'marginLeft', 'marginTop'])
                                    if (key in frame)
                                        found.push(`${el.className}: animates ${key}`);
                            }
                        }
                    }
                    return found;
                });
                assert.deepEqual(moving, []);
                // Autoplay still changes the slide, by a cut.
                for (const [time, index] of [[0, 0], [TURN - DURATION + 10, 0], [TURN + 10, 1], [2 * TURN + 10, 2]]) {
                    await seek(still, time);
                    assert.equal(await shownSlide(still), index, `reduced motion at ${time} ms`);
                }
                await still.locator('.lumrow1 .lr_bullets .num2').click();
                await still.waitForTimeout(80);
                assert.equal(await shownSlide(still), 2, 'the change is immediate');
                assertNoProblems(still);
                await still.close();
            });
        }
    }
});

describe('options, page structure and user text', { concurrency: 2 }, () => {
    for (const skin of SKINS) {
        test(`${skin}: one loop stops on the last slide`, async () => {
            const file = await exportSlider({ pictures: three, skin, set: { ...FAST, OneLoop: 'true' } });
            const page = await openPage(context, file);
            await seek(page, 5 * 3 * TURN);
            assert.equal(await shownSlide(page), 2);
            const shown = await page.evaluate(() => [...document.querySelectorAll('.lumrow1 .lr_play_pause .lr_pause')]
                .filter(l => getComputedStyle(l).visibility === 'visible').map(l => l.className));
            assert.deepEqual(shown, ['lr_pause num2'], 'the pause button belongs to the last slide');
            for (const [time, index] of [[DELAY / 2, 0], [TURN + DELAY / 2, 1], [2 * TURN + DELAY / 2, 2], [3 * TURN + DELAY / 2, 2]]) {
                await seek(page, time);
                assert.equal(await shownSlide(page), index, `one loop at ${time} ms`);
            }
            assertNoProblems(page);
            await page.close();
        });

        test(`${skin}: without autoplay and play/pause there is no animation`, async () => {
            const file = await exportSlider({ pictures: three, skin, set: { ...FAST, AutoPlay: 'false', PlayPause: 'false' } });
            const page = await openPage(context, file);
            const state = await page.evaluate(() => ({
                animations: document.getAnimations().length,
                radios: [...document.querySelectorAll('.lumrow1 > input')].map(i => i.id + (i.checked ? '*' : '')),
            }));
            assert.deepEqual(state, { animations: 0, radios: ['lr_slide1_0*', 'lr_slide1_1', 'lr_slide1_2'] });
            assert.doesNotMatch(fs.readFileSync(engineFile(file, 'style.css'), 'utf8'), /@keyframes|animation/);
            assert.equal(await shownSlide(page), 0);
            await page.waitForTimeout(TURN + 200);
            assert.equal(await shownSlide(page), 0, 'nothing moves on by itself');
            await hoverSlider(page);
            await clickControl(page, '.lr_arrownext label');
            await waitForSlide(page, 1, { timeout: SETTLE });
            assertNoProblems(page);
            await page.close();
        });

        test(`${skin}: descriptions in all five positions`, async () => {
            const where = {
                topLeft: (c, u) => c.right <= u.cx && c.bottom <= u.cy,
                topRight: (c, u) => c.left >= u.cx && c.bottom <= u.cy,
                bottomLeft: (c, u) => c.right <= u.cx && c.top >= u.cy,
                bottomRight: (c, u) => c.left >= u.cx && c.top >= u.cy,
                center: (c, u) => Math.abs((c.left + c.right) / 2 - u.cx) < 3 && Math.abs((c.top + c.bottom) / 2 - u.cy) < 3,
            };
            for (const [pos, inPlace] of Object.entries(where)) {
                const file = await exportSlider({
                    pictures: three, skin, size: '800x450', set: { ...FAST, AutoPlay: 'false', descriptionPos: pos },
                    slides: [{ title: 'North', descr: 'Cold water' }, { title: 'South' }, { descr: 'Only words' }],
                });
                // Reduced motion must not move the caption out of its place either.
                for (const reducedMotion of ['no-preference', 'reduce']) {
                    const page = await openPage(context, file, { reducedMotion });
                    await page.waitForTimeout(DURATION + 700);
                    const boxes = await page.evaluate(() => {
                        const r = e => { const b = e.getBoundingClientRect(); return { left: b.left, right: b.right, top: b.top, bottom: b.bottom, cx: (b.left + b.right) / 2, cy: (b.top + b.bottom) / 2 }; };
                        const labels = [...document.querySelectorAll('.lumrow1 .lr_description label')];
                        return {
                            ul: r(document.querySelector('.lumrow1 > ul')),
                            caption: r(labels[0]),
                            visible: labels.filter(l => getComputedStyle(l).visibility === 'visible' && getComputedStyle(l).opacity === '1').map(l => l.className),
                            text: labels[0].textContent,
                        };
                    });
                    assert.deepEqual(boxes.visible, ['num0'], pos);
                    assert.equal(boxes.text, 'NorthCold water');
                    assert.ok(inPlace(boxes.caption, boxes.ul), `${pos}, ${reducedMotion}: caption at ${JSON.stringify(boxes.caption)} in ${JSON.stringify(boxes.ul)}`);
                    if (reducedMotion === 'no-preference')
                        await page.locator('.lumrow1').screenshot({ path: path.join(outputDir, `${skin}-description-${pos}.png`) });
                    assertNoProblems(page);
                    await page.close();
                }
            }
        });
    }

    test('two sliders with different suffixes in one page do not affect each other', async () => {
        const siteDir = fs.mkdtempSync(path.join(path.dirname(pictures[0]), '..', 'two-'));
        const first = await exportSlider({ pictures: three, effect: 'slide', out: siteDir, set: { ...FAST, GallerySuffix: 1, PublishIndex: 'first.html' } });
        const second = await exportSlider({ pictures: [...three].reverse(), skin: 'basic', effect: 'fade', out: siteDir, set: { ...FAST, GallerySuffix: 2, PublishIndex: 'second.html' } });
        const slider = html => html.slice(html.indexOf('<!-- Made with'), html.indexOf('<!-- End of the slider page -->'));
        const both = path.join(siteDir, 'both.html');
        const page1 = fs.readFileSync(first, 'utf8');
        fs.writeFileSync(both, page1.replace('<!-- End of the slider page -->', slider(fs.readFileSync(second, 'utf8')) + '<!-- End of the slider page -->'));
        await assertValidHtml(both);

        const page = await openPage(context, both);
        await seek(page, DELAY / 2);
        assert.equal(await shownSlide(page, '1'), 0);
        assert.equal(await shownSlide(page, '2'), 2, 'the second slider starts with its own first picture');
        await page.evaluate(() => document.getAnimations().forEach(a => a.play()));
        await hoverSlider(page, '1');
        await clickControl(page, '.lr_play_pause .lr_pause', '1');
        await clickControl(page, '.lr_bullets .num1', '1');
        await waitForSlide(page, 1, { suffix: '1', timeout: SETTLE });
        assert.equal(await checkedRadio(page, '2'), 'lr_play2', 'the second slider still plays');
        const other = await watchAutoplay(page, { need: 2, timeout: 20 * TURN, turn: TURN, delay: DELAY, count: 3, suffix: '2', pictures: [2, 1, 0] });
        assert.deepEqual(other.wrong, []);
        assert.ok(other.seen.length >= 2, `the second slider moves on: ${other.seen}`);
        assert.equal(await shownSlide(page, '1'), 1, 'the first slider stays where it was put');
        await hoverSlider(page, '2');
        await clickControl(page, '.lr_bullets .num0', '2');
        await waitForSlide(page, 2, { suffix: '2', timeout: SETTLE });
        assert.equal(await checkedRadio(page, '1'), 'lr_slide1_1');
        assertNoProblems(page);
        await page.close();
    });

    test('user text is shown as typed and cannot inject markup or script links', async () => {
        const title = 'Tom & "Jerry" <3';
        const file = await exportSlider({
            pictures: three, set: { ...FAST, AutoPlay: 'false', GalleryName: 'Cats & <Dogs>' },
            slides: [
                { title, descr: 'Line <b>one</b>\nline <script>window.hacked = 1</script>two', url: 'javascript:window.hacked=2' },
                { title: "It's \"quoted\"", url: 'https://example.invalid/a?b=1&c=<2>', target: '_blank' },
                { title: 'Third', url: ' JaVaScRiPt:alert(1)' },
            ],
        });
        await assertValidHtml(file);
        const page = await openPage(context, file);
        const dom = await page.evaluate(() => ({
            title: document.title,
            caption: document.querySelector('.lumrow1 .lr_description .num0 .lr_title').textContent,
            descr: document.querySelector('.lumrow1 .lr_description .num0 .lr_descr').innerText,
            injected: document.querySelectorAll('.lumrow1 .lr_description b, .lumrow1 script').length,
            hacked: window.hacked ?? null,
            alts: [...document.querySelectorAll('.lumrow1 > ul > .slide img')].map(i => i.alt),
            links: [...document.querySelectorAll('.lumrow1 > ul a')].map(a => [a.getAttribute('href'), a.target, a.rel]),
        }));
        assert.deepEqual(dom, {
            title: 'Cats & <Dogs>',
            caption: title,
            descr: 'Line <b>one</b>\nline <script>window.hacked = 1</script>two',
            injected: 0,
            hacked: null,
            alts: [title, "It's \"quoted\"", 'Third'],
            links: [['https://example.invalid/a?b=1&c=<2>', '_blank', 'noopener']],
        });
        assertNoProblems(page);
        await page.close();
    });

    test('keyboard users move between slides with the radios', async () => {
        for (const autoPlay of ['false', 'true']) {
            const file = await exportSlider({ pictures: three, skin: 'basic', set: { ...FAST, AutoPlay: autoPlay } });
            const page = await openPage(context, file);
            await page.keyboard.press('Tab');
            const focus = await page.evaluate(() => ({
                id: document.activeElement.id,
                ring: getComputedStyle(document.querySelector('.lumrow1 > ul')).outlineStyle,
            }));
            assert.deepEqual(focus, { id: autoPlay === 'true' ? 'lr_play1' : 'lr_slide1_0', ring: 'solid' });
            if (autoPlay === 'true') {
                // From the play radio the arrow keys go on to the paused slides.
                await page.keyboard.press('ArrowRight');
                assert.equal(await checkedRadio(page), 'lr_pause1_0');
                await waitForSlide(page, 0, { timeout: SETTLE });
            }
            await page.keyboard.press('ArrowRight');
            await waitForSlide(page, 1, { timeout: SETTLE });
            await page.keyboard.press('ArrowRight');
            await waitForSlide(page, 2, { timeout: SETTLE });
            await page.keyboard.press('ArrowLeft');
            await waitForSlide(page, 1, { timeout: SETTLE });
            assertNoProblems(page);
            await page.close();
        }
    });

    test('controls have accessible names, pictures have alt text and a size', async () => {
        for (const skin of SKINS) {
            const file = await exportSlider({ pictures: three, skin, set: { ...FAST, progress: 1 } });
            const page = await openPage(context, file);
            const found = await page.evaluate(() => ({
                unnamedLabels: [...document.querySelectorAll('.lumrow1 .lr_arrowprev label, .lumrow1 .lr_arrownext label, .lumrow1 .lr_bullets label, .lumrow1 .lr_play_pause label')]
                    .filter(l => !(l.querySelector('.lr_sr')?.textContent.trim())).map(l => l.outerHTML),
                labelCount: document.querySelectorAll('.lumrow1 label').length,
                images: [...document.querySelectorAll('.lumrow1 img')].filter(i => !i.hasAttribute('alt') || !(i.getAttribute('width') > 0) || !(i.getAttribute('height') > 0)).map(i => i.outerHTML),
            }));
            assert.deepEqual(found.unnamedLabels, []);
            assert.ok(found.labelCount > 10);
            assert.deepEqual(found.images, []);
            const tree = await page.locator('.lumrow1').ariaSnapshot();
            const radios = tree.split('\n').filter(l => /\bradio\b/.test(l));
            assert.equal(radios.length, 7, tree);
            assert.deepEqual(radios.filter(l => !/radio "[^"]+"/.test(l)), [], 'every radio is named');
            assert.match(tree, /group "Lumarail"/);
            assertNoProblems(page);
            await page.close();
        }
    });

    test('the pages and style sheets are valid', async () => {
        for (const skin of SKINS) {
            const file = await exportSlider({ pictures: three, skin, set: { ...FAST, progress: 1, enableTouch: 'true', StopOnHover: 'true', SizeStyle: 0 } });
            await assertValidHtml(file);
            await assertValidHtml(path.join(path.dirname(file), 'howto-lumarail.html'));
            // A fragment to paste into another page: its own inline style is the only way to
            // size it there.
            await assertValidHtml(path.join(path.dirname(file), 'iframe-lumarail.html'), { 'no-inline-style': 'off' });
            assertValidCss(engineFile(file, 'style.css'));
            assertValidCss(engineFile(file, 'ie.css'));
            const wide = await exportSlider({ pictures: three, skin, set: { ...FAST, fullWidth: 1 } });
            assertValidCss(engineFile(wide, 'style.css'));
        }
    });

    test('the web font is imported from its host when the project asks (answered by the test)', async () => {
        const file = await exportSlider({ pictures: three, skin: 'utter', set: { SlideshowDelay: 8, SlideshowDuration: 3, TemplateFont: 'Montserrat', FontImport: 'true' } });
        const asked = [];
        await context.route('https://fonts.googleapis.com/**', route => {
            asked.push(route.request().url());
            return route.fulfill({ status: 200, contentType: 'text/css', body: '/* test */' });
        });
        try {
            const page = await openPage(context, file);
            assert.equal(asked.length, 1);
            assert.match(await page.evaluate(() => getComputedStyle(document.querySelector('.lumrow1')).fontFamily), /Montserrat/);
            assertNoProblems(page);
            await page.close();
        } finally {
            await context.unroute('https://fonts.googleapis.com/**');
        }
    });

    test('a mouse swipe moves to the next slide', async () => {
        const file = await exportSlider({ pictures: three, skin: 'basic', effect: 'slide', set: { ...FAST, AutoPlay: 'false', enableTouch: 'true' } });
        const page = await openPage(context, file);
        const box = await page.locator('.lumrow1 > ul').boundingBox();
        const y = box.y + box.height * 0.4;
        await page.mouse.move(box.x + box.width * 0.7, y);
        await page.mouse.down();
        for (let step = 1; step <= 8; step++)
            await page.mouse.move(box.x + box.width * (0.7 - step * 0.06), y);
        assert.ok(await page.evaluate(() => document.querySelector('.lumrow1').classList.contains('lr_dragging')));
        await page.mouse.up();
        await moveAway(page);
        await page.waitForFunction(() => document.getElementById('lr_slide1_1').checked
            && !document.querySelector('.lumrow1').classList.contains('lr_dragging'));
        assert.equal(await shownSlide(page), 1);
        assertNoProblems(page);
        await page.close();
    });

    test('the old-browser script plays the slides where CSS animations are missing', async () => {
        const file = await exportSlider({ pictures: three, skin: 'basic', set: { ...FAST } });
        const page = await context.newPage();
        const errors = [];
        page.on('pageerror', e => errors.push(e.message));
        await page.goto('file://' + file);
        // Chromium has CSS animations, so the script runs with its feature test answered "no".
        const probe = 'var probe = document.createElement("div").style;';
        const script = fs.readFileSync(engineFile(file, 'ie.js'), 'utf8');
        assert.ok(script.includes(probe));
        await page.addScriptTag({ content: script.replace(probe, 'var probe = {};') });
        const marked = () => page.evaluate(() => [...document.querySelectorAll('.lumrow1 .lr_on')]
            .map(e => `${e.parentElement.className || e.parentElement.tagName.toLowerCase()} > ${e.className.replace(' lr_on', '')}`).sort());
        const turn = (k, prev, next) => [`lr_arrownext > num${next}`, `lr_arrowprev > num${prev}`, `lr_bullets > num${k}`,
            `lr_description > num${k}`, `lr_play_pause > lr_pause num${k}`, `ul > num${k} img slide`];
        assert.deepEqual(await marked(), turn(0, 2, 1));
        await page.waitForTimeout(TURN + 400);
        assert.deepEqual(await marked(), turn(1, 0, 2));
        assert.deepEqual(errors, []);
        await page.close();
    });
});
