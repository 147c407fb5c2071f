// A vehicle with files, from its editor to its deletion: two gallery images and a PDF document
// chosen in the editor, the PDF previewed, the record saved with its files uploaded in the
// background, the first picture shown in the list, and the vehicle deleted by typing its name,
// which takes its files out of storage first.
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { adminRest, type AdminRest } from './resources-admin-rest';
import { signInThroughForm, startWorkspace, stopWorkspace, type WorkspaceRun } from './support/workspace';
import { repoRoot } from './support/sdkHarnessBuild';

const screenshots = join(repoRoot, 'tests/e2e/artifacts');
let run: WorkspaceRun | undefined;
let admin: AdminRest;
let page: Page;

beforeAll(async () => {
  run = await startWorkspace();
  admin = await adminRest(run.cloud);
  page = await run.browser.context.newPage();
  await signInThroughForm(page, run.cloud);
  await mkdir(screenshots, { recursive: true });
}, 600_000);

afterAll(async () => {
  await stopWorkspace(run);
});

const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 20_000 });
const field = (key: string) => `.editor-field[data-field="${key}"]`;

/** A real PNG of one colour, drawn by the browser on a blank page. */
async function pngOf(colour: string): Promise<Buffer> {
  const scratch = await run!.browser.context.newPage();
  await scratch.setContent(`<body style="margin:0"><div style="width:320px;height:180px;background:${colour}"></div></body>`);
  const png = await scratch.screenshot({ clip: { x: 0, y: 0, width: 320, height: 180 } });
  await scratch.close();
  return png;
}

const PDF = Buffer.from(
  '%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj ' +
    '3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n',
);

async function status(url: string): Promise<number> {
  return (await fetch(url)).status;
}

describe('vehicle editor', () => {
  it('creates a vehicle with pictures and a PDF, shows it in the list, and deletes it with its files', async () => {
    const name = 'E2E Limo 7';
    await page.goto(`${run!.cloud.url}/#/resources/fleet/new`);
    await page.waitForSelector('.resource-editor[data-resource="fleet"][data-loading="false"] form');
    await page.fill(`${field('name')} input`, name);
    await eventually(() => page.locator(`${field('base')} select option`).count()).toBeGreaterThan(1);
    await page.selectOption(`${field('base')} select`, { index: 1 });
    await page.fill(`${field('passengers')} input`, '3');
    await page.fill(`${field('luggage')} input`, '2');
    expect(await page.textContent('[data-step=general] small')).toBe('Complete');
    expect(await page.textContent('[data-step=mainInfo] small')).toBe('5 issues');
    await page.click('button:has-text("Next")');
    expect(await page.textContent('.vehicle-step-heading')).toContain('Step 2 of 5');
    for (const [key, value] of [
      ['mainInfo.plate', 'T777777C'],
      ['mainInfo.brand', 'Lincoln'],
      ['mainInfo.carModel', 'Navigator'],
      ['mainInfo.year', '2024'],
      ['mainInfo.color', 'Black'],
    ]) {
      await page.fill(`${field(key!)} input`, value!);
    }

    expect(await page.textContent('.vehicle-step-footer__count')).toBe('5 of 5 sections complete');

    // A text file is refused by the document card; the gallery takes the two images.
    await page.click('[data-step=documents]');
    await page.setInputFiles('[data-document=liability] input[type=file]', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
    expect(await page.textContent('[data-test=vehicle-files-banner]')).toBe('Vehicle documents must be an image or PDF up to 20 MB.');
    await page.click('[data-step=pictures]');
    await page.setInputFiles('[data-test=gallery-input]', [
      { name: 'front.png', mimeType: 'image/png', buffer: await pngOf('#0b6e6e') },
      { name: 'side view.png', mimeType: 'image/png', buffer: await pngOf('#c9802b') },
    ]);
    await eventually(() => page.locator('.vehicle-gallery__thumb').count()).toBe(2);
    await page.screenshot({ path: join(screenshots, 'vehicle-editor-gallery.png') });
    await page.click('[data-step=documents]');
    await page.setInputFiles('[data-document=liability] input[type=file]', { name: 'liability policy.pdf', mimeType: 'application/pdf', buffer: PDF });
    expect(await page.textContent('[data-document=liability] .attachment-card__name')).toBe('liability policy.pdf');

    await page.click('[data-document=liability] button:has-text("Preview PDF")');
    const frame = page.locator('[data-testid=attachment-preview] iframe');
    await frame.waitFor();
    expect(await frame.getAttribute('title')).toBe('Preview of liability policy.pdf');
    expect(await frame.getAttribute('src')).toMatch(/^blob:/);
    await page.screenshot({ path: join(screenshots, 'vehicle-editor-pdf-preview.png') });
    await page.keyboard.press('Escape');
    await eventually(() => frame.count()).toBe(0);
    await page.screenshot({ path: join(screenshots, 'vehicle-editor-files.png'), fullPage: true });

    await page.click('[data-step=otherLicenses]');
    await page.click('button:has-text("Review and save")');
    await page.waitForSelector('.resource-list[data-resource="fleet"] .resource-list__rows');
    const row = page.locator('.resource-row', { hasText: name });
    await eventually(() => row.locator('img').count()).toBe(1);
    await eventually(() => row.locator('img').evaluate((image) => (image as HTMLImageElement).naturalWidth)).toBe(320);
    await page.screenshot({ path: join(screenshots, 'vehicle-editor-list.png') });

    await row.click();
    await page.waitForSelector('.resource-editor[data-resource="fleet"][data-loading="false"] form');
    const id = decodeURIComponent(new URL(page.url()).hash.split('/').pop() ?? '');
    expect(id).toMatch(/^E2E-Limo-7-[0-9a-z]{8}$/);
    const fields = await admin.read(admin.tenant('fleet', id));
    const pictures = (fields['pictures']?.['arrayValue'] as { values: { stringValue: string }[] }).values.map((value) => value.stringValue);
    const liability = (fields['documents']?.['mapValue'] as { fields: Record<string, { mapValue: { fields: Record<string, Record<string, unknown>> } }> }).fields[
      'liability'
    ]!.mapValue.fields;
    expect(pictures).toHaveLength(2);
    expect(pictures.every((url) => decodeURIComponent(url).includes(`/fleet/${id}/pictures/`))).toBe(true);
    expect(liability['fileName']).toEqual({ stringValue: 'liability policy.pdf' });
    const documentUrl = String(liability['storage']?.['stringValue']);
    expect(decodeURIComponent(documentUrl)).toContain(`/fleet/${id}/documents/liability/`);
    for (const url of [...pictures, documentUrl]) expect(await status(url)).toBe(200);

    await page.click('.resource-editor__delete');
    const modal = page.locator('[data-testid=delete-confirmation]');
    await modal.waitFor();
    expect(await modal.locator('h2').textContent()).toBe('Delete vehicle?');
    const confirm = modal.locator('button:has-text("Delete vehicle")');
    await page.fill('[data-testid=delete-confirmation] input', name.toLowerCase());
    expect(await confirm.isDisabled()).toBe(true);
    await page.fill('[data-testid=delete-confirmation] input', `  ${name} `);
    await page.screenshot({ path: join(screenshots, 'vehicle-editor-delete.png') });
    await confirm.click();
    await page.waitForSelector('.resource-list[data-resource="fleet"] .resource-list__rows');
    await eventually(() => page.locator('.resource-row', { hasText: name }).count()).toBe(0);
    for (const url of [...pictures, documentUrl]) expect(await status(url)).toBe(404);
    await expect(admin.read(admin.tenant('fleet', id))).rejects.toThrow();
  });
});
