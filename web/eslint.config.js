// The React hooks rules over the web sources: a hook called out of order, or
// an effect that misses something it reads, is a fault the type check can't see.
import tsParser from '@typescript-eslint/parser';
import reactHooks from 'eslint-plugin-react-hooks';

// useReply takes its question and deps as an effect does, and like an
// effect's, its deps may name what should ask again (a revision, a session
// that ended) without the question reading it. The rule treats only hooks
// named "…Effect" so; for useReply it would call those deps unnecessary, and
// that one finding is left out.
const asksAgain = /^React Hook useReply has (an )?unnecessary dependenc/;
const exhaustiveDeps = reactHooks.rules['exhaustive-deps'];
const replyDeps = {
  meta: exhaustiveDeps.meta,
  create(context) {
    const report = (problem) => {
      const text = problem.message ?? '';
      if (asksAgain.test(text) && !text.includes('Outer scope') && !text.includes('.current')) return;
      context.report(problem);
    };
    return exhaustiveDeps.create(Object.create(context, { report: { value: report } }));
  },
};

export default [
  { ignores: ['dist/', 'node_modules/'] },
  {
    files: ['src/**/*.{ts,tsx}'],
    languageOptions: {
      parser: tsParser,
      ecmaVersion: 'latest',
      sourceType: 'module',
      parserOptions: { ecmaFeatures: { jsx: true } },
    },
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    plugins: { 'react-hooks': { ...reactHooks, rules: { ...reactHooks.rules, 'exhaustive-deps': replyDeps } } },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': ['error', { additionalHooks: '^useReply$' }],
    },
  },
];
