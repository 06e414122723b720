// Publishes a slider to our own sharing service (gunicorn on 127.0.0.1) with the lumarail
// command line and checks in chromium that the shared link shows a working slider: pictures,
// fonts and styles load from the service, the slider changes slides, and the page runs in the
// sandbox the service puts it in.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import readline from 'node:readline';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import {
    clickVisible, launchBrowser, lumarail, makePictures, outputDir, waitForSlide, workDir,
} from './support.mjs';

const run = promisify(execFile);
const source = process.env.LUMARAIL_SOURCE_DIR
    || path.resolve(path.dirname(new URL(import.meta.url).pathname), '..', '..');

let context, service, serviceUrl, token;

before(async () => {
    fs.mkdirSync(outputDir, { recursive: true });
    context = await launchBrowser();
    const folder = fs.mkdtempSync(path.join(workDir, 'service-'));
    service = spawn('/usr/bin/python3', [path.join(source, 'service/tests/servicerunner.py'), folder,
        'alice:wonderland'], { stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    for await (const line of readline.createInterface({ input: service.stdout })) {
        if (line.startsWith('URL ')) {
            serviceUrl = line.slice(4);
            break;
        }
    }
    assert.ok(serviceUrl, 'the sharing service did not start');
    const { stdout } = await run('/usr/bin/python3', ['-m', 'lumashare', '--config',
        path.join(folder, 'config.toml'), 'issue-token', 'alice'], { cwd: path.join(source, 'service') });
    token = stdout.trim();
});

after(async () => {
    await context?.close();
    if (service && service.exitCode === null) {
        process.kill(-service.pid, 'SIGTERM');
        await new Promise(resolve => service.once('exit', resolve));
    }
});

test('a slider shared through our service works at its link', async () => {
    const pictures = await makePictures(context, 3);
    const dir = fs.mkdtempSync(path.join(workDir, 'shared-'));
    const project = path.join(dir, 'slider.lumrp');
    const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: path.join(dir, 'config'),
        LUMARAIL_SHARE_TOKEN: token, BROWSER: 'true' };
    await run(lumarail, ['new', project, ...pictures, '--skin', 'utter', '--effect', 'fade', '--size', '480x270',
        '--set', 'TemplateFont=Arial', '--set', 'AutoPlay=false'], { env });
    const { stdout } = await run(lumarail, ['export', project, '--type', 'facebook', '--service', serviceUrl], { env });
    const link = stdout.trim().split('\n').pop();
    assert.match(link, new RegExp(`^${serviceUrl.replace(/[.]/g, '\\.')}/s/[0-9a-zA-Z]+/$`));

    const page = await context.newPage();
    const problems = [];
    page.on('console', m => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    page.on('pageerror', e => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', r => problems.push(`failed request: ${r.url()} ${r.failure()?.errorText}`));
    page.on('response', r => { if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`); });
    const response = await page.goto(link);
    assert.equal(response.status(), 200);
    assert.match(response.headers()['content-security-policy'], /sandbox/);
    await page.evaluate(() => Promise.all([document.fonts.ready,
        ...[...document.images].map(i => i.complete ? null : new Promise(r => { i.onload = i.onerror = r; }))]));

    // The page runs with an origin of its own, away from the service's sign-in pages.
    assert.equal(await page.evaluate(() => window.origin), 'null');
    assert.equal(await page.evaluate(() => document.styleSheets.length > 0 &&
        getComputedStyle(document.querySelector('.lumrow1 > ul')).position !== 'static'), true);
    await waitForSlide(page, 0, { timeout: 5000 });
    const box = await page.locator('.lumrow1 > ul').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height * 0.6);
    await page.waitForTimeout(750);
    await clickVisible(page, '.lumrow1 .lr_arrownext label');
    await waitForSlide(page, 1, { timeout: 5000 });
    await page.screenshot({ path: path.join(outputDir, 'shared-slider.png') });
    assert.deepEqual(problems, []);
    await page.close();
});
