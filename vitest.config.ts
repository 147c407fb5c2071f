import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';

export default defineConfig({
  plugins: [vue()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./app', import.meta.url)) },
  },
  test: {
    include: ['app/**/*.test.ts'],
    environment: 'happy-dom',
    // Component tests import the whole Vue tool chain cold; on a busy 2-core machine that alone
    // can pass the 5 s default.
    testTimeout: 30_000,
  },
});
