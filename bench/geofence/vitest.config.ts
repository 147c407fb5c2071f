import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

// On demand: npx vitest run --config bench/geofence/vitest.config.ts
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/geofence/**/*.bench.ts'],
    environment: 'node',
    testTimeout: 600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
});
