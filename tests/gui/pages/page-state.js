// The page's state in its title, where the test reads it: its timer's ticks (it runs only
// while no dialog holds the page), how many dialogs it asked for and the last answer.
let ticks = 0, asked = 0, answer = '';
function show() { document.title = 't=' + ticks + ';n=' + asked + ';r=' + answer; }
setInterval(() => { ticks++; show(); }, 100);
