import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

// On demand: npx vitest run --config bench/vehicles/vitest.config.ts
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/vehicles/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 900_000,
    hookTimeout: 900_000,
    fileParallelism: false,
  },
});
