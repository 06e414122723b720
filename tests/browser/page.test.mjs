// Puts sliders into existing pages with `lumarail insert` and checks, for each page, that the
// saved page is the original plus the slider's markup byte for byte, that the backup is the
// original, and that the slider works in chromium: it shows its first picture and a bullet
// moves it to the second. The pages are small fixtures named after what they show and a few
// documentation pages shipped by Debian packages.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';
import {
    checkedRadio, clickVisible, launchBrowser, lumarail, makePictures, openPage, outputDir,
    waitForSlide, workDir,
} from './support.mjs';

const run = promisify(execFile);
const PAGES = process.env.LUMARAIL_TEST_PAGES
    || path.join(path.dirname(new URL(import.meta.url).pathname), 'pages');
const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen' };

// Page, where the slider goes, and the number it gets (above the page's own sliders).
const CASES = [
    ['crlf.html', ['--at', '#target'], 1],
    ['bom.html', ['--at', '#target', '--start'], 1],
    ['latin1-accents.html', ['--at', '#target', '--before'], 1],
    ['no-head-end.html', ['--at', '#target'], 1],
    ['two-sliders.html', ['--at', '#between'], 3],
    ['jquery-twice.html', ['--at', '#target', '--end'], 1],
    ['comments-around-slider.html', ['--at', '#target', '--before'], 2],
    ['engine-script-after-slider.html', ['--at', '#target > p'], 2],
    ['large-div.html', ['--at', '#big', '--start'], 1],
    ['remote-resources.html', ['--at', '#target'], 1],
    ['debian/socat/socat-multicast.html', ['--at', 'h2'], 1],
    ['debian/zlib/zlib_how.html', ['--at', 'h2'], 1],
    ['debian/expat/reference.html', ['--at', 'h1'], 1],
];

let context, project;

before(async () => {
    fs.mkdirSync(outputDir, { recursive: true });
    context = await launchBrowser();
    const pictures = (await makePictures(context)).slice(0, 3);
    project = path.join(workDir, 'page-slider.lumrp');
    await run(lumarail, ['new', project, ...pictures, '--skin', 'utter', '--effect', 'fade',
        '--size', '480x270', '--set', 'AutoPlay=false', '--set', 'TemplateFont=Arial'], { env });
});
after(async () => {
    await context?.close();
});

// The saved page without the two blocks the insertion added for slider `number` (bytes kept
// as latin1 text).
function withoutSlider(bytes, number) {
    let text = bytes.toString('latin1');
    for (const [section, mark] of [['BODY', `lumrow${number} `], ['HEAD', `lumr_engine${number}/`]]) {
        const block = new RegExp(`<!-- Start \\S+ ${section} section -->[\\s\\S]*?<!-- End \\S+ ${section} section -->\\r?\\n`, 'g');
        text = text.replace(block, found => (found.includes(mark) ? '' : found));
    }
    return text;
}

describe('inserting into existing pages', () => {
    for (const [name, where, number] of CASES) {
        test(`${name}: the page keeps every byte and shows a working slider`, async () => {
            const source = path.join(PAGES, name);
            const dir = fs.mkdtempSync(path.join(workDir, 'page-'));
            for (const file of fs.readdirSync(path.dirname(source))) {
                const from = path.join(path.dirname(source), file);
                if (fs.statSync(from).isFile())
                    fs.copyFileSync(from, path.join(dir, file));
            }
            const file = path.join(dir, path.basename(name));
            const original = fs.readFileSync(file);

            const { stdout } = await run(lumarail, ['insert', project, file, ...where], { env });
            assert.equal(stdout.trim(), file);
            assert.ok(fs.readFileSync(file + '.bak').equals(original), 'the backup is the original');
            const saved = fs.readFileSync(file);
            let expected = original.toString('latin1');
            if (name === 'jquery-twice.html') {
                // The second copy of the library is commented out, the first stays.
                expected = expected.replace('<script src="lib/jquery.min.js"></script>',
                    '<!--script src="lib/jquery.min.js"></script-->');
            }
            assert.equal(withoutSlider(saved, number), expected, 'outside the slider the page is unchanged');
            if (original.includes('\r\n'))
                assert.equal(saved.toString('latin1').split('\n').length - 1, saved.toString('latin1').split('\r\n').length - 1);

            const page = await openPage(context, file);
            const slider = page.locator(`.lumrow${number}`);
            assert.equal(await slider.count(), 1);
            await slider.scrollIntoViewIfNeeded();
            const box = await page.locator(`.lumrow${number} > ul`).boundingBox();
            assert.ok(box && box.width > 100 && box.height > 50, `the slider has a size: ${JSON.stringify(box)}`);
            await waitForSlide(page, 0, { suffix: String(number), timeout: 3000 });
            await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
            await page.waitForTimeout(750);
            await clickVisible(page, `.lumrow${number} .lr_bullets .num1`);
            assert.equal(await checkedRadio(page, String(number)), `lr_slide${number}_1`);
            await waitForSlide(page, 1, { suffix: String(number), timeout: 3000 });
            // The page's own missing files are its business; the slider's must all load.
            const ours = page.problems.filter(p => new RegExp(`_files/lumr_[a-z]+${number}/`).test(p));
            assert.deepEqual(ours, []);
            await page.screenshot({ path: path.join(outputDir, `page-${path.basename(name, '.html')}.png`) });
            await page.close();
        });
    }
});
