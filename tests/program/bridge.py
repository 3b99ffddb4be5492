"""Our own helpers on a Selenium driver: the page bridge's commands and events as a page meets them."""


# A page script's wait for a condition, with a deadline: `await until(() => ..., "what")`.
UNTIL = """
    const until = async (ready, what) => {
        for (const end = Date.now() + 10000; !ready(); await new Promise(r => setTimeout(r, 20)))
            if (Date.now() > end) throw new Error('timed out waiting for ' + what);
    };"""


def invoke(driver, name, args=None):
    """The command's outcome as the page sees it: {"ok": value} or {"error": text}."""
    return driver.execute_script("""
        try { return {ok: await VTN.invoke(arguments[0], arguments[1])}; }
        catch (e) { return {error: e}; }""", name, args if args is not None else {})


def listen(driver, event, into="heard"):
    """Records the payload of every `event` the page hears from now on, for heard()."""
    driver.execute_script("""
        const [event, into] = arguments;
        window[into] = [];
        VTN.listen(event, e => window[into].push(e.payload));""", event, into)


def heard(driver, into="heard"):
    """The payloads recorded by listen(), oldest first."""
    return driver.execute_script("return window[arguments[0]]", into)
