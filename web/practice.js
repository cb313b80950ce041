// Practice: an exercise drawn by the library to a spec (a preset for each
// level, or the learner's own keys, as `lossless --generate` reads them),
// the learner's answer graded by the library's grading with its feedback,
// and the worked explanation in the editor on request. The exercise's spec
// and seed go in the link, so everyone who opens it gets the same one.
// Every sentence shown comes from the library.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const { call } = window.losslessLearn;

  // The presets: the spec keys of each level; `seed:` is added to them.
  const kPresets = {
    easy: 'names: 4-5\ndependencies: 2-4\ndifficulty: easy\n',
    medium: 'names: 5-6\ndependencies: 3-5\ndifficulty: medium\n',
    hard: 'names: 6-7\ndependencies: 4-7\ndifficulty: hard\n',
  };

  const section = document.createElement('section');
  section.id = 'practice';
  section.setAttribute('aria-label', 'Practice');
  section.innerHTML = `
    <h2>Practice</h2>
    <div class="buttons">
      <label for="practice-level">level</label>
      <select id="practice-level">
        <option value="easy">easy</option>
        <option value="medium">medium</option>
        <option value="hard">hard</option>
      </select>
      <button type="button" id="practice-new">New exercise</button>
    </div>
    <details id="practice-keys">
      <summary>Spec keys</summary>
      <textarea id="practice-spec" rows="5" spellcheck="false"
        autocapitalize="off" aria-label="Spec keys"></textarea>
    </details>
    <p id="practice-error" role="alert" hidden></p>
    <div id="practice-exercise" hidden>
      <pre id="practice-task" tabindex="0" aria-label="Exercise"></pre>
      <label for="practice-answer">Your answer (components, then
        <code>keys:</code>, <code>cover:</code>, <code>nf:</code> lines)</label>
      <textarea id="practice-answer" rows="6" spellcheck="false"
        autocapitalize="off"></textarea>
      <div class="buttons">
        <button type="button" id="practice-grade">Grade my answer</button>
        <button type="button" id="practice-explain">Show the worked explanation</button>
        <button type="button" id="practice-model">Show a model answer</button>
      </div>
      <pre id="practice-feedback" aria-live="polite"></pre>
      <pre id="practice-solution" hidden></pre>
    </div>`;
  $('editor').after(section);

  const spec = $('practice-spec');
  const level = $('practice-level');
  let current = null; // { spec, assignment, answer } of the exercise shown

  function specOf(seed) {
    return kPresets[level.value] + 'seed: ' + seed + '\n';
  }
  level.addEventListener('change', () => {
    spec.value = specOf(1 + Math.floor(Math.random() * 1e6));
  });
  spec.value = specOf(1 + Math.floor(Math.random() * 1e6));

  // Draws the exercise of `text`, a spec, and shows it.
  async function draw(text) {
    const made = JSON.parse(await call('generateJson', text));
    const error = $('practice-error');
    error.hidden = !made.error;
    error.textContent = made.error || '';
    $('practice-exercise').hidden = !!made.error;
    if (made.error) return;
    current = { spec: text, ...made };
    $('practice-task').textContent = made.assignment;
    $('practice-answer').value = '';
    $('practice-feedback').textContent = '';
    $('practice-solution').hidden = true;
    window.losslessLearn.link();
  }

  $('practice-new').addEventListener('click', () => {
    // A new seed each time, kept in the spec so that the link can carry it.
    spec.value = spec.value.replace(/^seed:.*\n?/m, '') +
      'seed: ' + (1 + Math.floor(Math.random() * 1e6)) + '\n';
    draw(spec.value);
  });
  $('practice-grade').addEventListener('click', async () => {
    if (!current) return;
    const graded = JSON.parse(await call('gradeJson', current.assignment,
      $('practice-answer').value));
    $('practice-feedback').textContent = graded.error || graded.feedback;
  });
  $('practice-model').addEventListener('click', () => {
    if (!current) return;
    const solution = $('practice-solution');
    solution.textContent = current.answer;
    solution.hidden = false;
  });
  $('practice-explain').addEventListener('click', () => {
    if (!current) return;
    const input = $('input');
    input.value = current.assignment.replace(/^target:.*\n?/m, '');
    input.dispatchEvent(new Event('input', { bubbles: true }));
    $('check').click();
  });

  // The link carries the exercise's spec, and a link with one draws it.
  window.losslessLearn.carry(() =>
    current ? [['exercise', current.spec]] : []);
  const given = window.losslessLearn.opened.get('exercise');
  if (given) {
    spec.value = given;
    $('practice-keys').open = true;
    draw(given);
  }
})();
