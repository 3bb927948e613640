// ESLint for the web edition and its tests (scripts/lint.sh runs it from the
// top of the tree): the recommended rules, with each file's own globals.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/', 'build*/'] },
  js.configs.recommended,
  {
    files: ['**/*.js', '**/*.mjs'],
    languageOptions: { ecmaVersion: 2022, sourceType: 'module' },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
  },
  // The page itself.
  {
    files: ['web/site/**/*.js'],
    ignores: ['web/site/service-worker.js'],
    languageOptions: { globals: globals.browser },
  },
  // Its service worker, a classic script.
  {
    files: ['web/site/service-worker.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  // The project's server and the site's build tools.
  { files: ['web/*.mjs', 'web/tools/**/*.mjs'], languageOptions: { globals: globals.node } },
  // The page's side of the device, linked into the program by emscripten,
  // which supplies these names.
  {
    files: ['web/src/**/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Asyncify: 'readonly',
        HEAP32: 'readonly',
        HEAPU8: 'readonly',
        LibraryManager: 'readonly',
        Module: 'readonly',
        mergeInto: 'readonly',
      },
    },
  },
  // The browser tests run in Node.js and hand functions to the page.
  {
    files: ['tests/web/**/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
];
