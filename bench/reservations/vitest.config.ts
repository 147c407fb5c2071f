import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

// On demand: npx vitest run --config bench/reservations/vitest.config.ts
export default defineConfig({
  resolve: {
    alias: { '@': fileURLToPath(new URL('../../app', import.meta.url)) },
  },
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/reservations/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
