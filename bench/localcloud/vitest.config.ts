import { fileURLToPath, URL } from 'node:url';
import { defineConfig } from 'vitest/config';

// On demand: npx vitest run --config bench/localcloud/vitest.config.ts
// (TOVRA_BENCH_DATA=DIR adds an existing data directory beside the demo company)
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['bench/localcloud/**/*.bench.ts'],
    environment: 'node',
    // A large directory's first pages can take minutes on a busy machine.
    testTimeout: 1_800_000,
    fileParallelism: false,
  },
});
