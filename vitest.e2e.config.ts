import { defineConfig } from 'vitest/config';

// Browser end-to-end tests: each file starts its own local cloud on a free port with a
// fresh data directory and drives Debian's Chromium through playwright-core.
export default defineConfig({
  test: {
    include: ['tests/e2e/browser/**/*.e2e.ts'],
    environment: 'node',
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
