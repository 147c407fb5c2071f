import { fileURLToPath, URL } from 'node:url';
import vue from '@vitejs/plugin-vue';
import { defineConfig } from 'vitest/config';

// On demand, for benchmarks that render components without a browser:
// npx vitest run --config bench/reservations/vitest.dom.config.ts
export default defineConfig({
  plugins: [vue()],
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/reservations/**/*.dom.bench.ts'],
    environment: 'happy-dom',
    testTimeout: 600_000,
  },
});
