import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

// On demand: npx vitest run --config bench/reports/vitest.config.ts
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/reports/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 600_000,
    fileParallelism: false,
  },
});
