// Buttons of the demo pages; everything else works without script.
document.addEventListener("click", function (event) {
  var button = event.target.closest("[data-action]");
  if (!button) return;
  switch (button.dataset.action) {
    case "print":
      window.print();
      break;
    case "open":
      window.open(button.dataset.href, "_blank", "width=760,height=560");
      break;
    case "alert":
      alert("系统提示：今日待复检报告 1 份，请及时处理。");
      break;
    case "close":
      window.close();
      break;
  }
});
