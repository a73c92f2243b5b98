import Quorvel

// Not built yet: shows its name on the home route.
PendingPage {
    pageName: "DemoRoleSelectionPage"
}
